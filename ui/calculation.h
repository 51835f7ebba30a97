#pragma once
// Calculate: the model of the store computed in the background, its periods shown as they
// come (result tables, progress, computed curves), Stop, and the Auto mode.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "numerics/mesh_model.h"
#include "numerics/pipeline.h"
#include "ui/calculation_runner.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace quarvel {

class CurvesTab;
class MeshTab;
class ResultTab;
class StoreBinding;

/// The modes of the mode box's entry `index`: 0 TE, 1 TM, 2 TE and TM (TE for any other).
std::vector<Mode> modesOfChoice(int index);

/// Runs Calculate for the window: the first steps (Update, the model and its sites refused
/// before any period) on the window's thread, the periods on a worker thread. While a run
/// goes the window stays usable: Calculate is disabled, Stop and the progress bar show and
/// the cursor says the program is busy.
class Calculation : public QObject {
  Q_OBJECT

 public:
  /// The controls of the top bar that belong to Calculate.
  struct Controls {
    QPushButton* calculate = nullptr;
    QPushButton* stop = nullptr;
    QCheckBox* automatic = nullptr;
    QProgressBar* progress = nullptr;
    QComboBox* modes = nullptr;   ///< the modes to compute (index as modesOfChoice takes it)
    QCheckBox* tipper = nullptr;  ///< also the tipper (with TE)
  };

  Calculation(const Controls& controls, StoreBinding& binding, MeshTab& mesh,
              std::vector<ResultTab*> results, CurvesTab& curves, QStatusBar* status,
              QObject* parent = nullptr);
  ~Calculation() override;

  /// Calculate: starts a run of the store's model (needs a model; does nothing while one
  /// runs). Errors of the first steps are thrown; errors of a period come later, in the
  /// standard error box.
  void calculate();
  /// Stop: the run ends after the solve under way gives up; the rows of the periods done stay.
  void stop();
  /// Auto on: every committed edit of the model starts a new run in the background
  /// (stopping one that goes); switching it on calculates at once.
  void setAutomatic(bool on);
  /// A new mesh was read: a run of the old model stops and its results are dropped; with
  /// Auto on the new model is calculated.
  void modelReplaced();
  /// True while a run goes.
  bool running() const;
  /// The runner of the periods (its signals tell what each run computes).
  CalculationRunner& runner() { return runner_; }

 signals:
  /// A run ended (completed, stopped or failed).
  void finished();

 private:
  struct Run {
    int nfreq = 0;
    int ndy = 0;
    int periodsDone = 0;
    bool automatic = false;
    bool dropped = false;  // results of an outdated model: not shown
    QString modelFile;     // the mesh file the model was read from
    QStringList notes;     // remarks of the periods on how they were computed
    QElapsedTimer clock;
  };

  /// The first steps and the start of a run; `automatic` runs replace one that goes.
  void start(bool automatic);
  /// Auto's run after an edit: problems go to the status line, not to an error box.
  void calculateAutomatically();
  void showPeriod(const PeriodResult& period);
  void runEnded(RunEnd end, const QString& message);
  void setBusy(bool busy);

  Controls controls_;
  StoreBinding& binding_;
  MeshTab& mesh_;
  std::vector<ResultTab*> results_;
  CurvesTab& curves_;
  QStatusBar* status_;
  CalculationRunner runner_;
  QTimer* autoTimer_ = nullptr;
  std::optional<Run> run_;
  bool cursorBusy_ = false;
};

}  // namespace quarvel

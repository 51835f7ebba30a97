#pragma once
// The window's questions to the user: unsaved changes, confirmations and the save dialog.
// Tests replace how they are shown, as they do for the error box.

#include <QString>
#include <functional>

class QWidget;

namespace quarvel {

/// What the user chose when the model has unsaved changes.
enum class UnsavedChoice {
  Save,     ///< save the model, then go on
  Discard,  ///< go on without saving
  Cancel,   ///< do not go on
};

/// How the questions are shown; an empty member shows the standard dialog.
struct DialogHooks {
  /// Save / Discard / Cancel for `question`.
  std::function<UnsavedChoice(const QString& question)> unsavedChanges;
  /// Yes or no for `question`.
  std::function<bool(const QString& question)> confirm;
  /// The file to save to, starting from `startPath`; empty when the user cancels.
  std::function<QString(const QString& startPath)> saveFileName;
};

/// Replaces how the questions are shown; returns the hooks installed before.
DialogHooks setDialogHooks(DialogHooks hooks);

/// Asks Save / Discard / Cancel; Escape and closing the box mean Cancel.
UnsavedChoice askUnsavedChanges(QWidget* parent, const QString& question);

/// Asks `question` with the buttons `yesText` and Cancel; Escape and closing mean Cancel.
bool askToConfirm(QWidget* parent, const QString& question, const QString& yesText);

/// Asks for a mesh file to save to (filter "*.msh", extension added when none is typed);
/// empty when the user cancels.
QString askSaveFileName(QWidget* parent, const QString& startPath);

}  // namespace quarvel

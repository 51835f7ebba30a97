#pragma once
// The standard error box: every error a command raises ends up here.

#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace quarvel {

/// What the user chose in the error box.
enum class ErrorBoxChoice {
  Ignore,  ///< OK: back to the window, which stays usable
  Kill,    ///< Cancel: end the program
};

/// Shows the composed box text and returns the user's choice.
using ErrorBoxHook = std::function<ErrorBoxChoice(const QString& text)>;

/// Text of the box for an error message: the message with a full stop unless it ends with
/// one, an empty line, then the two lines that explain OK and Cancel.
QString errorBoxText(const QString& message);

/// Replaces how the box is shown (tests install a hook that records the text); an empty
/// hook restores the modal message box. Returns the hook that was installed before.
ErrorBoxHook setErrorBoxHook(ErrorBoxHook hook);

/// Shows the modal error box with `text` and returns the choice: the Cancel button means
/// Kill; OK, Escape and closing the box mean Ignore.
ErrorBoxChoice askErrorBox(const QString& text);

/// Shows the standard error box for `message`; Cancel ends the program.
void showErrorBox(const QString& message);

/// Shows the standard error box for the exception that is being handled.
void showCurrentException() noexcept;

/// Runs a command handler and shows any exception it raises in the standard error box, so
/// that no exception ever unwinds through the window toolkit.
template <class Handler>
void runGuarded(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    showCurrentException();
  }
}

}  // namespace quarvel

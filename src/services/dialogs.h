#pragma once

#include <QString>

#include <functional>

class Log;

// The station's message boxes.
namespace dialogs {

// Yes/No question; true for Yes. Modal.
bool confirm(const QString &text);
// A message with an OK button. Modal.
void inform(const QString &text);

// The report of a failure that no handler traps, as the toolkit shows it: a
// message box with the failure's text. At most one such box is open at a
// time; a failure that comes while one is open becomes an error line with
// time stamp in the log instead, so that boxes never pile up on an
// unattended screen. The box does not block the caller.
void reportFailure(const QString &text);

// Runs `work` and reports any failure that leaves it through reportFailure.
void guarded(const std::function<void()> &work);

// Where reportFailure writes while a box is open.
void setLog(Log *log);

// For tests and for the window: replace the modal boxes by functions.
void setConfirmHandler(std::function<bool(const QString &)> handler);
void setInformHandler(std::function<void(const QString &)> handler);

// The failure box now open, if any (its text), and closing it.
bool failureBoxOpen();
QString failureBoxText();
void closeFailureBox();

} // namespace dialogs

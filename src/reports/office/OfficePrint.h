#pragma once
// Printing an Office document: the office program converts it into a PDF,
// lp prints the PDF. Both run on a thread of their own while the GUI thread
// keeps answering behind the waiting window (TOfficeReports::ShowWaiting,
// reports/service/ReportManager.h), which can cancel them. The office
// program runs on a profile of the run's own, so that an office suite the
// user has open does not make it fail; the profile and the PDF are removed
// afterwards.
#include <atomic>
#include <functional>
#include <string>

namespace kalmor::office {

// Runs the work on a thread of its own. On the application's thread the
// caller keeps processing events meanwhile and the waiting window shows the
// text; the work is asked to stop (the flag it is given) when the user
// cancels or the program's loop ends. An error of the work is raised here.
void RunOffTheGuiThread(const std::string& text, const std::function<void(const std::atomic<bool>& stop)>& work);

// Prints the document (the default of TOfficeReports::PrintDocument).
void PrintWithOffice(const std::string& path);

}  // namespace kalmor::office

#pragma once
// The progress of a database conversion (dbsetup/ConvertProgress.h,
// IProgress) in the desktop's progress window (gui/forms/ProgressForm.h).
// While it lives, the conversion's message pump (SetUpgradeMessagePump) lets
// the window's events run, so that the window paints and its cancel button
// can be pressed while the conversion runs on the main thread; the window is
// application-modal, so nothing else is started meanwhile. The window shows
// with the first StepBy and goes with this object.
#include <memory>

#include "dbsetup/ConvertProgress.h"

class QWidget;

namespace kalmor {

class TfrmProgress;

class TConvertProgressWindow : public IProgress {
public:
    explicit TConvertProgressWindow(QWidget* owner = nullptr);
    ~TConvertProgressWindow() override;
    TConvertProgressWindow(const TConvertProgressWindow&) = delete;
    TConvertProgressWindow& operator=(const TConvertProgressWindow&) = delete;

    TfrmProgress& Form() const { return *form_; }

    int64_t GetMax() override;
    void SetMax(int64_t max) override;
    int64_t GetPosition() override;
    void SetPosition(int64_t position) override;
    bool Cancelled() override;
    void SetText(const std::string& text) override;
    void SetCountText(const std::string& text) override;
    void SetCaption(const std::string& caption) override;
    void StepBy(int64_t n) override;
    void Hide() override;

private:
    std::unique_ptr<TfrmProgress> form_;
};

}  // namespace kalmor

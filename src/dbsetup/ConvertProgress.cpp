/*
 * Feeds two callbacks from the log: events pass a thread, category and level filter before
 * onEvent_, while persistence lines reach onLine_ unfiltered.
 */
#include "dbsetup/ConvertProgress.h"

#include "foundation/xonLoggerU.h"
#include "persistence/mapping/KernLogHandler.h"

namespace kalmor {

namespace {

constexpr const char* kLogger = "kalmor.convert";

bool IsConversionEvent(const LogEvent& event) {
    const std::string logger = kLogger;
    // The dot keeps out names that merely start alike: "kalmor.convert.x" passes,
    // "kalmor.converter" does not.
    const bool category = event.Category == logger || event.Category.rfind(logger + ".", 0) == 0;
    return category && event.Level != "DEBUG" && event.Level != "TRACE";
}

}  // namespace

TConvertProgressAppender::TConvertProgressAppender(TOnMessage onEvent, TOnMessage onLine)
    : onEvent_(std::move(onEvent)), onLine_(std::move(onLine)), thread_(std::this_thread::get_id()) {
    AddLogEventAppender(kName, [this](const LogEvent& event) {
        if (std::this_thread::get_id() != thread_ || !IsConversionEvent(event)) return;
        onEvent_(event.Message);
    });
    GlobalKernLogHandler().SetOnLog([this](void*, const std::string& line) { onLine_(line); }, nullptr);
}

TConvertProgressAppender::~TConvertProgressAppender() {
    // Both callbacks capture this, so they are detached before onEvent_ and onLine_ are destroyed.
    GlobalKernLogHandler().SetOnLog(nullptr, nullptr);
    RemoveLogEventAppender(kName);
}

}  // namespace kalmor

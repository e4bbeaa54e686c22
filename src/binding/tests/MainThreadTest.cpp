// The binding's state belongs to the main thread: each entry point refuses
// another thread with a clear error instead of racing with the main thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "binding/DragList.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "binding/MainThread.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {
namespace {

// The message of the error that call raises on a thread of its own.
std::string MessageOnAnotherThread(const std::function<void()>& call) {
    std::string message = "(no error)";
    std::thread other([&] {
        try {
            call();
        } catch (const EKernInternal& error) {
            message = error.Message();
        } catch (const std::exception& error) {
            message = std::string("other error: ") + error.what();
        }
    });
    other.join();
    return message;
}

TEST(MainThread, TheBindingStateRefusesOtherThreads) {
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"binding.KernQueueState: used outside the main thread", [] { TKernQueueable::DisplayQueueCount(); }},
        {"binding.KernQueueState: used outside the main thread", [] { CreateQueueLists(); }},
        {"binding.KernComparerStack: used outside the main thread", [] { CurrentKernComparer(); }},
        {"binding.KernSystemHandles: used outside the main thread",
         [] { TKernSystemHandle::DefaultKernSystemHandle(); }},
        {"TDragList: used outside the main thread", [] { TDragList list; }},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOnAnotherThread(c.call), c.name);
    EXPECT_TRUE(IsMainThread());
    EXPECT_EQ(TKernQueueable::DisplayQueueCount(), 0);
    EXPECT_EQ(CurrentKernComparer(), nullptr);
    EXPECT_FALSE(QueueListsExist());
}

}  // namespace
}  // namespace kalmor

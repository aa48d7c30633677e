// Running work on the GUI thread from any thread: dialogs asked for by the recording thread or a
// driver are shown on the GUI thread while the caller waits.
#pragma once

#include <future>
#include <memory>
#include <type_traits>

#include <wx/app.h>
#include <wx/thread.h>

namespace guithread {

// Runs `work` on the GUI thread and returns its result; a caller on another thread waits for it.
template <class Work>
auto OnGuiThread(Work work) -> decltype(work())
{
    if (wxIsMainThread() || !wxTheApp)
        return work();
    using Result = decltype(work());
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    wxTheApp->CallAfter([promise, work]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
            promise->set_value();
        } else {
            promise->set_value(work());
        }
    });
    return answer.get();
}

// Runs `work` on the GUI thread without waiting for it.
template <class Work>
void LaterOnGuiThread(Work work)
{
    if (wxIsMainThread() || !wxTheApp)
        work();
    else
        wxTheApp->CallAfter(work);
}

} // namespace guithread

#pragma once

#include <QString>

namespace vantrel {

// The questions the feed puts to the user. The feed never opens a dialog itself: the shell
// implements this with message boxes, the replayer and the tests answer on their own. Called on
// the main thread only, never while InputLock is held (a modal dialog runs an event loop).
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    // A confirmation with the buttons Yes and No; true for Yes.
    virtual bool confirm(const QString &text) = 0;
};

} // namespace vantrel

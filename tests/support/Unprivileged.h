#pragma once

#include <QString>

#include <functional>

#include <sys/types.h>

// Runs test code in a forked child, so that what it changes (its user, its
// resource limits, its signal dispositions) never reaches the test process.
//
// The body runs in the child and returns a report for the parent to check:
// do not use QtTest macros in it, they would fail the child, not the test.
// The child ends with _exit, so the parent's buffers and handlers stay its own.
namespace Unprivileged {

inline constexpr uid_t kNobody = 65534;

// Who the child of runAsUnprivileged() is: nobody when the tests run as root,
// otherwise the current user, who has no right to override permissions anyway.
uid_t childUid();
gid_t childGid();

struct ChildResult {
    bool completed = false;  // the body returned normally in the child
    QString report;          // what the body returned, or why it did not complete
};

// The child drops to childUid()/childGid() with no supplementary groups first.
ChildResult runAsUnprivileged(const std::function<QString()> &body);

// The child keeps the current user.
ChildResult runInChild(const std::function<QString()> &body);

}  // namespace Unprivileged

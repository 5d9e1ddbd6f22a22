#pragma once

#include <functional>
#include <string>

// Runs body in a child process that sees folder on a read-only file system (a read-only bind
// mount in a mount namespace of its own, as an archive share or a write-protected stick would
// be), so that even the superuser cannot write there. Answers body's result, or -1 when the
// system allows no such namespace (the caller then skips); a crash of the body answers 128 + its
// signal. The body's test assertions do not reach the parent: report through the result.
int runWithReadOnlyFolder(const std::string& folder, const std::function<int()>& body);

// WindowServer: the window server's facts and services, starting with the event-access checks.
//
//   if (!windowServer.preflightListenEventAccess()) missing.push_back(PermissionKind::inputMonitoring);
//   windowServer.requestListenEventAccess();   // may show the system's dialog
//
// Listening to input events (Input Monitoring) and posting events are separate privacy grants the
// user gives in System Settings. A preflight never shows anything; a request shows the system's
// dialog when access was never decided, and answers the access as it stands (a grant made in the
// dialog shows only in later checks).
// Thread affinity: any thread.
#pragma once

namespace qvt {

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // CGPreflightListenEventAccess / CGRequestListenEventAccess.
    virtual bool preflightListenEventAccess() = 0;
    virtual bool requestListenEventAccess() = 0;

    // CGPreflightPostEventAccess / CGRequestPostEventAccess.
    virtual bool preflightPostEventAccess() = 0;
    virtual bool requestPostEventAccess() = 0;
};

}  // namespace qvt

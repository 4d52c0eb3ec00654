// Termination of AppDelegate: the quit request, the termination signals and the last delegate call.
#include "app/AppDelegate.h"

namespace qvt {

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    return TerminateReply::now;
}

void AppDelegate::applicationWillTerminate() {}

int AppDelegate::handleTerminationSignal(int) {
    return 0;
}

}  // namespace qvt

/*
 * Turns taskbar applications into JSON values, building each list element through the
 * single-application function and keeping the order of the applications it is given.
 */
#include "taskbar/apps/TaskbarApp.h"

namespace qvt {

JSONValue::Object taskbarAppPayload(const TaskbarApp& app) {
    return JSONValue::Object{
        {"bundleId", app.bundleIdentifier}, {"name", app.name}, {"path", app.path}, {"icon", app.iconBase64}};
}

JSONValue::Array taskbarAppListPayload(const std::vector<TaskbarApp>& apps) {
    JSONValue::Array list;
    list.reserve(apps.size());
    for (const TaskbarApp& app : apps) list.emplace_back(taskbarAppPayload(app));
    return list;
}

}  // namespace qvt

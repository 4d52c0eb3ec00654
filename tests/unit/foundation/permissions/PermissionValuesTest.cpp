/*
 * Pins the text form of permission kinds and statuses in both directions: each value gives its
 * expected string, and near misses in case, spacing or length parse to nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/permissions/PermissionKind.h"
#include "foundation/permissions/PermissionStatus.h"

namespace qvt {
namespace {

TEST(PermissionValues, RawValuesRoundTripInTheirFixedOrder) {
    // Index i pairs this list with kAllPermissionKinds, so reordering either one fails the test
    // even if the strings stay correct.
    const char* kinds[] = {"accessibility", "inputMonitoring", "screenRecording",
                           "calendar",      "automation",      "fullDiskAccess"};
    for (std::size_t i = 0; i < kAllPermissionKinds.size(); ++i) {
        EXPECT_EQ(rawValue(kAllPermissionKinds[i]), kinds[i]);
        EXPECT_EQ(permissionKindFromRawValue(kinds[i]), kAllPermissionKinds[i]);
    }
    const char* statuses[] = {"granted", "denied", "notDetermined", "restricted", "unsupported"};
    for (std::size_t i = 0; i < kAllPermissionStatuses.size(); ++i) {
        EXPECT_EQ(rawValue(kAllPermissionStatuses[i]), statuses[i]);
        EXPECT_EQ(permissionStatusFromRawValue(statuses[i]), kAllPermissionStatuses[i]);
    }
}

TEST(PermissionValues, OnlyExactRawValuesParse) {
    for (const char* text :
         {"Calendar", "ACCESSIBILITY", " calendar", "calendar ", "", "fullDisk", "Granted"}) {
        // Names the text in a failure message, since seven inputs share the same two checks.
        SCOPED_TRACE(text);
        EXPECT_FALSE(permissionKindFromRawValue(text).has_value());
        EXPECT_FALSE(permissionStatusFromRawValue(text).has_value());
    }
}

}  // namespace
}  // namespace qvt

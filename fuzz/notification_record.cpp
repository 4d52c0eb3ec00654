// A Notification Center record with arbitrary column values becomes a list item without crashing:
// any id, any dates, any uuid, any payload, any application identifier.
//
// Input layout: rec_id (8 bytes), delivered and request dates (8 bytes each, doubles), presented
// (4 bytes), a flags byte (bit 0: uuid present, bit 1: payload present, bit 2: app present), the
// uuid's length (1 byte) and bytes, the application identifier's length (1 byte) and bytes, then
// the payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "notifications/NotificationDatabase.h"
#include "platform/plist/CodecPropertyLists.h"

namespace {

// A Mac with one installed application and nothing else: enough for the mapping's lookups.
struct QuietLog final : qvt::LogSink {
    // Drops every message, so whatever a mapping logs leaves no trace and adds no output between
    // inputs.
    void write(qvt::LogLevel, std::string_view, std::string_view, std::string_view) override {}
};
struct OneAppWorkspace final : qvt::Workspace {
    std::optional<std::string> pathForApplication(const std::string& id) const override {
        if (id == "com.apple.mail") return "/Applications/Mail.app";
        return std::nullopt;
    }
    std::optional<std::string> pathForApplicationNamed(const std::string&) const override { return std::nullopt; }
    bool openURL(const std::string&) override { return false; }
    std::vector<qvt::RunningApplication> runningApplications() const override {
        qvt::RunningApplication mail;
        mail.bundleIdentifier = "com.apple.mail";
        mail.localizedName = "Mail";
        return {mail};
    }
    std::optional<qvt::RunningApplication> frontmostApplication() const override { return std::nullopt; }
    bool activate(int, qvt::ActivationOptions) override { return false; }
    bool unhide(int) override { return false; }
    bool hide(int) override { return false; }
    qvt::WorkspaceObservation addObserver(Observer) override { return {}; }
    void removeObserver(qvt::WorkspaceObservation) override {}
    bool terminate(int) override { return false; }
    bool forceTerminate(int) override { return false; }
    void revealInFinder(const std::string&) override {}
    void openApplication(const std::string&, qvt::OpenApplicationOptions,
                         OpenCompletion completion) override {
        // Completes inside the call itself, so a caller that waits for the completion gets its
        // error at once and nothing is left pending between inputs.
        completion(qvt::makeError("not_found", "no applications here"));
    }
};
struct NoBundles final : qvt::Bundles {
    qvt::BundleInfo mainBundle() const override { return {}; }
    // Answers for any path, even one that does not exist, with an info in which just the path is
    // filled in.
    std::optional<qvt::BundleInfo> bundleAt(const std::string& path) const override {
        qvt::BundleInfo info;
        info.path = path;
        return info;
    }
    std::optional<std::string> pathForResource(const qvt::BundleInfo&, const std::string&) const override {
        return std::nullopt;
    }
};
// Absence is told in two ways: reading a file or listing a folder is an error, while asking for
// facts succeeds with an empty optional.
struct NoFiles final : qvt::FileSystem {
    std::string homeDirectory() const override { return "/nonexistent"; }
    bool fileExists(const std::string&) const override { return false; }
    bool isReadableFile(const std::string&) const override { return false; }
    qvt::Result<std::vector<std::uint8_t>> readFile(const std::string&) const override {
        return qvt::makeError("not_found", "no files here");
    }
    std::optional<std::int64_t> modificationTime(const std::string&) const override { return std::nullopt; }
    qvt::Result<std::optional<qvt::FileFacts>> fileFacts(const std::string&) const override {
        return std::optional<qvt::FileFacts>{};
    }
    std::optional<qvt::ResolvedPath> resolvedPath(const std::string&) const override { return std::nullopt; }
    qvt::Result<std::vector<qvt::DirectoryEntry>> contentsOfDirectory(const std::string&,
                                                                      qvt::HiddenFiles) const override {
        return qvt::makeError("not_found", "no files here");
    }
};

// Cuts the input into fields from front to back. It borrows the bytes, so it must not outlive the
// buffer it was given. offset_ never passes size_, because both reads clamp to what is left, and
// so size_ - offset_ cannot wrap around.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <typename T>
    T take() {
        // Zeroed first, so a field the input is too short for keeps zero in its missing bytes.
        // With 12 bytes of input, rec_id takes 8, the delivered date gets 4 bytes and 4 zeros, and
        // the request date is 0.0.
        T value{};
        std::size_t n = std::min(sizeof(T), size_ - offset_);
        // Copying bytes works at any alignment, and lets a double take any bit pattern, NaN and
        // infinities included. T must be trivially copyable for this.
        std::memcpy(&value, data_ + offset_, n);
        offset_ += n;
        return value;
    }
    std::string bytes(std::size_t count) {
        // A count beyond the end shortens the string instead of failing: 200 asked with 10 bytes
        // left gives 10.
        count = std::min(count, size_ - offset_);
        std::string out(reinterpret_cast<const char*>(data_ + offset_), count);
        offset_ += count;
        return out;
    }
    std::string rest() { return bytes(size_ - offset_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and reused for all later ones. The database is made from the
    // others, so it comes last and, as statics go in reverse order, is destroyed first.
    static QuietLog log;
    static OneAppWorkspace workspace;
    static NoBundles bundles;
    static NoFiles files;
    static qvt::CodecPropertyLists lists;
    static qvt::NotificationDatabase database({files, workspace, bundles, lists, nullptr, log},
                                              qvt::NotificationDatabase::Layout::underHome("/nonexistent"));
    Reader reader(data, size);
    qvt::NotificationRecord record;
    // The order of these reads is the input layout, so moving one changes what every saved input
    // means.
    record.recId = reader.take<std::int64_t>();
    record.deliveredDate = reader.take<double>();
    record.requestDate = reader.take<double>();
    record.presented = reader.take<std::int32_t>();
    auto flags = reader.take<std::uint8_t>();
    // Both strings are read whatever the flags say, so flipping a flag does not shift the fields
    // behind them. One length byte allows at most 255 bytes.
    std::string uuid = reader.bytes(reader.take<std::uint8_t>());
    std::string app = reader.bytes(reader.take<std::uint8_t>());
    // A set bit with a length of 0 gives a uuid that is present but empty, which differs from
    // none. Flags of 5, for example, set the uuid and the application and leave the payload out.
    if (flags & 1) record.uuid.emplace(uuid.begin(), uuid.end());
    if (flags & 4) record.appIdentifier = app;
    if (flags & 2) record.data = reader.rest();
    // A new cache for each input, so facts cached for one record cannot change how the next is
    // mapped.
    qvt::NotificationDatabase::AppFactsCache cache;
    // The tag and the number are constants, so between inputs just the record differs.
    auto mapped = database.mapRecord(record, "tag", 1.8e9, cache);
    (void)qvt::NotificationDatabase::parseRecordId(mapped.item.id);
    return 0;
}

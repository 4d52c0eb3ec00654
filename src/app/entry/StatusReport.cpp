/*
 * Keeps a JSON object in memory and writes it out after each change, so the file follows the
 * object. Both mutators return early without a path, which is what lets the writing step
 * dereference it unchecked. Encoding comes first and the rename last, so a failure at any step
 * leaves the previous file in place.
 */
#include "app/entry/StatusReport.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>

namespace qvt {

StatusReport::StatusReport(std::optional<std::string> path, LogSink& log)
    : path_(std::move(path)), logger_(log, "StatusReport") {}

void StatusReport::set(const std::string& key, JSONValue value) {
    if (!path_) return;
    contents_.insert_or_assign(key, std::move(value));
    write();
}

void StatusReport::append(const std::string& key, JSONValue value) {
    if (!path_) return;
    // Indexing creates an empty slot for a new key. A slot that holds something other than an
    // array is replaced by an empty array, so its old value is lost.
    auto& slot = contents_[key];
    if (!slot.asArray()) slot = JSONValue::Array{};
    slot.asArray()->push_back(std::move(value));
    write();
}

double StatusReport::monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

JSONValue StatusReport::toJSON(const PlistValue& value) {
    switch (value.kind()) {
        case PlistValue::Kind::data: return JSONValue::Object{{"dataBytes", value.asData()->size()}};
        case PlistValue::Kind::string: return *value.asString();
        case PlistValue::Kind::integer:
        case PlistValue::Kind::real: return *value.asNumber();
        case PlistValue::Kind::boolean: return *value.asBool();
        case PlistValue::Kind::date: return value.asDate()->secondsSince2001;
        case PlistValue::Kind::array: {
            JSONValue::Array items;
            for (const auto& item : *value.asArray()) items.push_back(toJSON(item));
            return items;
        }
        case PlistValue::Kind::dictionary: {
            JSONValue::Object members;
            for (const auto& [key, member] : *value.asDictionary()) members.emplace(key, toJSON(member));
            return members;
        }
    }
    return nullptr;
}

void StatusReport::write() {
    auto text = JSONValue::encode(contents_);
    if (!text) {
        logger_.error("status not written: " + text.error().message);
        return;
    }
    // The process id keeps two shells given the same path from writing into one partial file.
    std::string partial = *path_ + ".partial-" + std::to_string(::getpid());
    {
        // The inner block closes the stream before the rename. Flushing explicitly brings out
        // write errors that buffering would otherwise hide.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << *text << '\n';
        if (!out.flush()) {
            logger_.error("status not written to " + partial);
            std::remove(partial.c_str());
            return;
        }
    }
    if (std::rename(partial.c_str(), path_->c_str()) != 0) {
        logger_.error("status not moved into place at " + *path_);
        std::remove(partial.c_str());
    }
}

}  // namespace qvt

// Messages of the readers: faults and warnings that name file, line and sample.
#include <utility>

#include "source.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

// "FILE: line N, sample S: MESSAGE" without the parts that are absent.
std::string FullMessage(const std::string& file, std::size_t line, const std::string& sample,
                        const std::string& message) {
    std::string where;
    if (line != 0) where = "line " + std::to_string(line);
    if (!sample.empty()) where += (where.empty() ? "sample " : ", sample ") + sample;
    return file + ": " + (where.empty() ? std::string() : where + ": ") + message;
}

}  // namespace

ReadError::ReadError(std::string file, std::size_t line, std::string sample, std::string message)
    : std::runtime_error(FullMessage(file, line, sample, message)),
      file_(std::move(file)),
      line_(line),
      sample_(std::move(sample)),
      message_(std::move(message)) {}

// A fault of the file being read.
void ReadContext::Fail(std::size_t line, const std::string& sample, const std::string& message) const {
    throw ReadError(info.path, line, sample, message);
}

std::string ReadContext::Message(std::size_t line, const std::string& sample, const std::string& message) const {
    return FullMessage(info.path, line, sample, message);
}

// Warnings in the form of faults, bounded in number.
void ReadContext::Warn(std::size_t line, const std::string& sample, const std::string& message) {
    if (warnings.size() < kMostWarnings) AddWarning(Message(line, sample, message));
}

void ReadContext::AddWarning(std::string warning) {
    if (warnings.size() < kMostWarnings) {
        warnings.push_back(std::move(warning));
    } else if (warnings.size() == kMostWarnings) {
        warnings.push_back(info.path + ": further warnings about this file are left out");
    }
}

// A sample's id, quoted.
std::string SampleText(const Sample& sample) { return Quoted(sample.id); }

}  // namespace spektrel::readers

#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vetrano {

// Everything the converter reports goes out as whole lines; the front end
// reads them back to tell success ("SUCCESS") from failure.
class Output {
public:
    virtual ~Output() = default;
    virtual void line(std::string_view text) = 0;

    // An error line: "GREŠKA" and the message; nothing for an empty message.
    void err(std::string_view message);
};

// Lines on a text stream, flushed at once so that a reader sees progress even
// when the converter dies half-way.
class StreamOutput : public Output {
public:
    explicit StreamOutput(std::ostream& stream) : stream_(stream) {}
    void line(std::string_view text) override;

private:
    std::ostream& stream_;
};

class RecordingOutput : public Output {
public:
    void line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

}  // namespace vetrano

#include "platform/curl_program.h"

#include <charconv>
#include <utility>

namespace lectaria {

namespace {

// curl's own "--max-time" and a few seconds more: a curl that overruns its own
// limit is ended.
std::chrono::milliseconds overall_limit(const std::vector<std::string>& arguments) {
    using namespace std::chrono_literals;
    constexpr auto grace = 5s;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        int seconds = 0;
        const std::string& value = arguments[i + 1];
        if (arguments[i] == "--max-time" &&
            std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc()) {
            return std::chrono::seconds(seconds) + grace;
        }
    }
    return 60s;
}

ProcessOptions curl_options(const std::vector<std::string>& arguments, bool with_body) {
    ProcessOptions options;
    options.argv.reserve(arguments.size() + 1);
    options.argv.emplace_back("curl");
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.pipe_stdin = with_body;
    options.discard_stderr = true;
    options.time_limit = overall_limit(arguments);
    return options;
}

}  // namespace

Result<Process> start_curl(const std::vector<std::string>& arguments, std::optional<std::string_view> body) {
    auto curl = TRY(Process::start(curl_options(arguments, body.has_value())));
    if (body) {
        // curl reads the whole body before it connects. A failed write means curl
        // has already ended, which the caller sees in its output and exit status.
        (void)curl.write_stdin(std::string(*body));
        curl.close_stdin();
    }
    return curl;
}

Result<CurlReply> run_curl(const std::vector<std::string>& arguments, std::size_t max_output,
                           std::optional<std::string_view> body) {
    auto curl = TRY(start_curl(arguments, body));
    CurlReply reply;
    if (auto output = curl.read_output_within(max_output)) {
        reply.output = std::move(*output);
    } else {
        curl.kill();
        reply.over_limit = true;
    }
    reply.status = curl.wait();
    return reply;
}

}  // namespace lectaria

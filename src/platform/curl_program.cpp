#include "platform/curl_program.h"

#include <utility>

namespace lectaria {

namespace {

ProcessOptions curl_options(const std::vector<std::string>& arguments, bool with_body) {
    ProcessOptions options;
    options.argv.reserve(arguments.size() + 1);
    options.argv.emplace_back("curl");
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.pipe_stdin = with_body;
    options.discard_stderr = true;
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

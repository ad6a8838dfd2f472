// A fake of the local AI engine for tests: a loopback HTTP server that answers
// "/api/tags", "/api/generate" and "/api/pull" as a test scripts it, and
// records every request it receives.
//
//   fake_ollama --port <n, 0 for any free one> --script <file> --log <file>
//
// Once listening on 127.0.0.1 it prints the port and a line break. The script
// is a JSON object from a request path to a list of answers, used in turn (the
// last one repeats); a path not in the script answers 404. An answer holds
//   "status" (default 200) and "body" (text), or "body_bytes" (a list of byte
//   values, for bodies that are not UTF-8), or "echo_verses": true, which
//   answers {"response": ...} with every prompt line that starts with "[",
//   upper-cased (a translating engine that is easy to check);
//   or "body_parts", a list of [text, count] pairs: the body is each text
//   repeated count times, in turn (deep nesting or a huge body in a small
//   script), sent as it is made; "no_length": true leaves the Content-Length
//   out and ends the body by closing the connection;
//   "delay_ms": a pause before answering;
//   "wait_for_file": a path that must exist before answering (a gate);
//   "lines": a streamed answer, one JSON text per line, where an element
//   {"wait_for_file": path} pauses the stream until that path exists and an
//   element {"parts": [[text, count], ...]} is a line made as "body_parts" is;
//   "line_delay_ms" between lines, and "end": "clean" or "cut" (the connection
//   dropped before the stream's end).
// Instead of paths, {"garbage": text} makes the fake a program that is not the
// engine: every connection gets the text, raw, and is closed.
// Each request is appended to the log before it is answered, as one JSON line
// {"method", "path", "headers" (names in lower case), "body"}.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

std::mutex state_mutex;
json script;
std::map<std::string, std::size_t> answers_given;
std::string log_path;

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;
    std::string body;
};

bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool read_request(int fd, Request& request) {
    std::string data;
    char buffer[65536];
    std::size_t header_end = std::string::npos;
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream head(data.substr(0, header_end));
    std::string line;
    std::getline(head, line);
    std::istringstream request_line(line);
    request_line >> request.method >> request.path;
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.headers[lower(line.substr(0, colon))] = value;
        }
    }
    request.body = data.substr(header_end + 4);
    const auto length = request.headers.find("content-length");
    const std::size_t wanted = length != request.headers.end() ? std::stoul(length->second) : 0;
    if (request.body.size() < wanted && request.headers.count("expect") != 0) {
        send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    }
    while (request.body.size() < wanted) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

void record(const Request& request) {
    std::lock_guard<std::mutex> lock(state_mutex);
    std::ofstream log(log_path, std::ios::app);
    log << json{{"method", request.method},
                {"path", request.path},
                {"headers", request.headers},
                {"body", request.body}}
               .dump(-1, ' ', false, json::error_handler_t::replace)
        << '\n';
}

json next_answer(const std::string& path) {
    std::lock_guard<std::mutex> lock(state_mutex);
    if (!script.contains(path) || script[path].empty()) {
        return nullptr;
    }
    const json& answers = script[path];
    std::size_t& given = answers_given[path];
    const json answer = answers[std::min(given, answers.size() - 1)];
    ++given;
    return answer;
}

void wait_for_file(const std::string& path) {
    while (!std::filesystem::exists(path)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string echo_verses(const std::string& body) {
    const json request = json::parse(body, nullptr, false);
    std::string prompt =
        request.is_object() && request.value("prompt", json()).is_string() ? request["prompt"].get<std::string>() : "";
    std::istringstream lines(prompt);
    std::string line;
    std::string response;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
            response += line + "\n";
        }
    }
    return json{{"response", response}}.dump();
}

std::size_t parts_size(const json& parts) {
    std::size_t size = 0;
    for (const auto& part : parts) {
        size += part.at(0).get<std::string>().size() * part.at(1).get<std::size_t>();
    }
    return size;
}

// Sends the parts a mebibyte or so at a time.
bool send_parts(int fd, const json& parts) {
    for (const auto& part : parts) {
        const std::string text = part.at(0).get<std::string>();
        std::size_t left = part.at(1).get<std::size_t>();
        const std::size_t per_send = std::max<std::size_t>(1, 1048576 / std::max<std::size_t>(1, text.size()));
        std::string block;
        for (std::size_t i = 0; i < std::min(left, per_send); ++i) {
            block += text;
        }
        while (left > 0) {
            const std::size_t now = std::min(left, per_send);
            if (!send_all(fd, block.substr(0, now * text.size()))) {
                return false;
            }
            left -= now;
        }
    }
    return true;
}

void stream_lines(int fd, const json& answer) {
    send_all(fd,
             "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n"
             "Connection: close\r\n\r\n");
    const int line_delay = answer.value("line_delay_ms", 0);
    for (const auto& element : answer["lines"]) {
        if (element.contains("parts")) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", parts_size(element["parts"]) + 1);
            if (!send_all(fd, size) || !send_parts(fd, element["parts"]) || !send_all(fd, "\n\r\n")) {
                return;
            }
            continue;
        }
        if (element.is_object()) {
            wait_for_file(element.at("wait_for_file").get<std::string>());
            continue;
        }
        const std::string line = element.get<std::string>() + "\n";
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", line.size());
        if (!send_all(fd, size + line + "\r\n")) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(line_delay));
    }
    if (answer.value("end", "clean") == "cut") {
        linger abrupt{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        return;
    }
    send_all(fd, "0\r\n\r\n");
}

void answer_request(int fd, const Request& request) {
    const json answer = next_answer(request.path);
    if (answer.is_null()) {
        send_all(fd,
                 "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
                 "Connection: close\r\n\r\n404 page not found");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(answer.value("delay_ms", 0)));
    if (answer.contains("wait_for_file")) {
        wait_for_file(answer["wait_for_file"].get<std::string>());
    }
    if (answer.contains("lines")) {
        stream_lines(fd, answer);
        return;
    }
    const std::string head =
        "HTTP/1.1 " + std::to_string(answer.value("status", 200)) + " Scripted\r\nContent-Type: application/json\r\n";
    if (answer.contains("body_parts")) {
        const std::string length = answer.value("no_length", false)
                                       ? ""
                                       : "Content-Length: " + std::to_string(parts_size(answer["body_parts"])) + "\r\n";
        if (send_all(fd, head + length + "Connection: close\r\n\r\n")) {
            send_parts(fd, answer["body_parts"]);
        }
        return;
    }
    std::string body = answer.value("body", std::string());
    if (answer.value("echo_verses", false)) {
        body = echo_verses(request.body);
    } else if (answer.contains("body_bytes")) {
        const auto bytes = answer["body_bytes"].get<std::vector<unsigned char>>();
        body.assign(bytes.begin(), bytes.end());
    }
    send_all(fd, head + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

void serve(int fd) {
    if (script.contains("garbage")) {
        send_all(fd, script["garbage"].get<std::string>());
    } else if (Request request; read_request(fd, request)) {
        record(request);
        answer_request(fd, request);
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string script_path;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port") {
            port = std::stoi(argv[i + 1]);
        } else if (option == "--script") {
            script_path = argv[i + 1];
        } else if (option == "--log") {
            log_path = argv[i + 1];
        }
    }
    std::ifstream script_file(script_path);
    script = json::parse(script_file, nullptr, false);
    if (script.is_discarded() || !script.is_object() || log_path.empty()) {
        std::cerr << "usage: fake_ollama --port <n> --script <json file> --log <file>\n";
        return 2;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::cerr << "fake_ollama: cannot listen on port " << port << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    std::cout << ntohs(address.sin_port) << std::endl;
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            std::thread(serve, connection).detach();
        }
    }
}

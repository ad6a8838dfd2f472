#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace lectaria {

// Builds a value as nlohmann's reader walks it (json::sax_parse), with an
// explicit stack instead of recursion, refusing to open a container beyond
// `max_depth`. The reader finds the handlers by name on the type it is given,
// so a reader of its own may replace one (a number, a fault) by hiding it.
class JsonBuilder {
public:
    explicit JsonBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

    nlohmann::json root;
    bool too_deep = false;

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(nlohmann::json::number_integer_t value) { return place(value); }
    bool number_unsigned(nlohmann::json::number_unsigned_t value) { return place(value); }
    bool number_float(nlohmann::json::number_float_t value, const nlohmann::json::string_t&) { return place(value); }
    bool string(nlohmann::json::string_t& value) { return place(std::move(value)); }
    bool binary(nlohmann::json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(nlohmann::json::object()); }
    bool key(nlohmann::json::string_t& name);
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(nlohmann::json::array()); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }

protected:
    bool place(nlohmann::json value);

private:
    nlohmann::json* slot(nlohmann::json value);
    bool open(nlohmann::json container);
    bool close();

    std::size_t max_depth_;
    std::vector<nlohmann::json*> open_;
    nlohmann::json* member_ = nullptr;
};

}  // namespace lectaria

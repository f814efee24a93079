// What a framework exception carries besides its texts: its source location,
// a bag of named dynamic values (properties) and room for a call stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "basic_string_view.h"
#include "format_stream.h"
#include "optional_t.h"
#include "posix_result.h"
#include "range_t.h"
#include "result_code.h"
#include "rtti_any.h"
#include "static_string.h"
#include "string_t.h"
#include "vector_t.h"

namespace urx
{

// source_location: the file text is not owned; it is the compiler's
// __FILE__ in every use.
class source_location
{
public:
    constexpr source_location() noexcept : m_srcFile(""), m_srcLine(0) {}
    constexpr source_location(const char* file, int32_t line) noexcept : m_srcFile(file), m_srcLine(line) {}

    constexpr const char* file_name() const noexcept { return m_srcFile; }
    constexpr int32_t line() const noexcept { return m_srcLine; }

    const char* m_srcFile;
    int32_t m_srcLine;
};

#define URX_SOURCE_LOCATION() ::urx::source_location(__FILE__, __LINE__)

using semantic_code = uint32_t;

// property: a named dynamic value with the semantic code of its kind.
struct property
{
    property(string8_view propertyName, rtti::any_t propertyValue, semantic_code propertyCode)
        : name(propertyName), value(std::move(propertyValue)), code(propertyCode)
    {
    }

    property_name name;
    rtti::any_t value;
    semantic_code code;
};

using properties_view = types::range_t<const property*>;

template <class Container> class property_bag_base
{
public:
    property_bag_base() = default;
    explicit property_bag_base(Container properties) : m_properties(std::move(properties)) {}

    // find: the value of the property named exactly `name`, or null.
    const rtti::any_t* find(string8_view name) const noexcept
    {
        for (const property& p : m_properties)
            if (p.name.view() == name)
                return &p.value;
        return nullptr;
    }

    // try_get: the value when the property exists and holds a T, else null.
    template <class T> const T* try_get(string8_view name) const noexcept
    {
        const rtti::any_t* value = find(name);
        return value != nullptr ? value->template get_if<T>() : nullptr;
    }

    const Container& get_all() const noexcept { return m_properties; }
    bool empty() const noexcept { return m_properties.empty(); }

protected:
    Container m_properties;
};

class property_bag_view : public property_bag_base<properties_view>
{
public:
    property_bag_view() = default;
    explicit property_bag_view(properties_view properties) : property_bag_base(properties) {}
};

// property_bag: owns its properties; names are unique, order is insertion
// order.
class property_bag : public property_bag_base<types::vector_t<property>>
{
public:
    using property_bag_base::find;

    rtti::any_t* find(string8_view name) noexcept
    {
        for (property& p : m_properties)
            if (p.name.view() == name)
                return &p.value;
        return nullptr;
    }

    // add: replaces the value of a property of that name (its semantic code
    // stays), or appends a new property. A name longer than 31 characters
    // throws std::bad_alloc.
    void add(string8_view name, rtti::any_t value, semantic_code code)
    {
        if (rtti::any_t* existing = find(name))
        {
            *existing = std::move(value);
            return;
        }
        m_properties.push_back(property(name, std::move(value), code));
    }

    operator property_bag_view() const noexcept
    {
        return property_bag_view(properties_view(m_properties.data(), m_properties.data() + m_properties.size()));
    }
};

// property_type_traits: the value type of a kind of property, the type it is
// stored as and its semantic code.
template <class ValueType, class StoredType, semantic_code Code> struct property_type_traits
{
    using value_type = ValueType;
    using stored_type = StoredType;
    static constexpr semantic_code code = Code;
};

template <class Traits, const char* Name> struct property_info : Traits
{
    static constexpr string8_view name() noexcept { return string8_view(Name); }
};

// from_underlying_type of a result code: the stored value itself.
inline result_t from_underlying_type(disambiguation_tag<result_t>, const int32_t& value) noexcept
{
    return value;
}

namespace propinfo
{
namespace names
{
inline constexpr char result[] = "urx.result";
}  // namespace names

struct result : property_info<property_type_traits<result_t, int32_t, 0x2B193A6Fu>, names::result>
{
    // The stored value by reference.
    using get_type = std::reference_wrapper<const int32_t>;
    static get_type get(const int32_t& stored) noexcept { return std::cref(stored); }
    static rtti::any_t to_any(result_t value) { return rtti::make_any<int32_t>(value); }
};
}  // namespace propinfo

namespace posix
{
namespace propinfo
{
namespace names
{
inline constexpr char system_result[] = "os.result";
inline constexpr char module_result[] = "os.module_result";
}  // namespace names

// Nothing in this system writes these two; they are read back when present.
struct system_result : property_info<property_type_traits<system_result_t, uint32_t, 0x7A26EED9u>, names::system_result>
{
    using get_type = system_result_t;
    static get_type get(const uint32_t& stored) noexcept
    {
        return posix::from_underlying_type(disambiguation_tag<system_result_t>(), stored);
    }
};

struct module_result
    : property_info<property_type_traits<module_result_t, types::string8_t, 0xFCD3FBDBu>, names::module_result>
{
    using get_type = module_result_t;
    static get_type get(const types::string8_t& stored) noexcept
    {
        return posix::from_underlying_type(disambiguation_tag<module_result_t>(), stored);
    }
};
}  // namespace propinfo
}  // namespace posix

// Call stacks: return addresses and the modules they lie in. Nothing in this
// system captures one; the exception texts print what is there.
struct module_information
{
    types::string8_t name;
    types::string8_t id;
    uint64_t loadAddress = 0;
    uint64_t imageSize = 0;
};

using stack_frames = types::vector_t<uint64_t>;
using modules = types::vector_t<module_information>;

struct call_stack_context
{
    stack_frames callStack;
    modules loadedModules;  // sorted by load address
};

template <class Iterator> struct search_result
{
    Iterator iterator;
    bool found;
};

template <class Iterator> inline search_result<Iterator> make_search_result(Iterator it, bool found) noexcept
{
    return search_result<Iterator>{it, found};
}

class call_stack
{
public:
    const stack_frames& get_frames() const noexcept { return m_context.callStack; }
    const modules& get_modules() const noexcept { return m_context.loadedModules; }
    call_stack_context& context() noexcept { return m_context; }

    // get_module: the module whose range holds `address`, its end included;
    // null when none does.
    const module_information* get_module(uint64_t address) const noexcept
    {
        const auto found = find_module(address);
        return found.found ? found.iterator : nullptr;
    }

private:
    search_result<const module_information*> find_module(uint64_t address) const noexcept
    {
        const module_information* first = m_context.loadedModules.data();
        size_t count = m_context.loadedModules.size();
        const module_information* end = first + count;
        // first module whose end (load address + size) is not below the address
        while (count > 0)
        {
            const size_t half = count / 2;
            const module_information* middle = first + half;
            if (middle->loadAddress + middle->imageSize < address)
            {
                first = middle + 1;
                count -= half + 1;
            }
            else
            {
                count = half;
            }
        }
        return make_search_result(first, first != end && first->loadAddress <= address);
    }

    call_stack_context m_context;
};

namespace stream
{

// A property as "name=value".
template <class S, class O, class Tr> inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const property& p)
{
    s << p.name.view() << "=";
    return rtti::operator<<(s, p.value);
}

// One line per frame: the number in two columns, "# ", then module!id!offset
// or the bare address, in lower-case hexadecimal.
template <class S, class O, class Tr>
inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const call_stack& stack)
{
    uint32_t number = 0;
    for (const uint64_t address : stack.get_frames())
    {
        s << format_dec(number, width(2)) << "# ";
        if (const module_information* module = stack.get_module(address))
            s << module->name << "!" << module->id << "!" << format_hex(address - module->loadAddress);
        else
            s << format_hex(address);
        s << "\n";
        ++number;
    }
    return s;
}

}  // namespace stream
}  // namespace urx

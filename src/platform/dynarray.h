#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel {

// Raised for an element index outside 0 .. length() - 1.
class RangeError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// A handle to a shared, growable array of records with the reference semantics
// the session model relies on: copying a handle shares the buffer, so a write
// through one handle is seen through every other. setLength() on a buffer that
// other handles share first gives this handle a private copy (the old handles
// keep the old contents). An empty array holds no buffer at all.
//
// Not thread-safe: the model lock guards every handle to model data.
template<typename T>
class DynArray
{
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    DynArray() = default;
    DynArray(std::initializer_list<T> items)
        : m_data(items.size() ? std::make_shared<std::vector<T>>(items) : nullptr) {}

    static DynArray fromVector(std::vector<T> items)
    {
        DynArray a;
        if (!items.empty())
            a.m_data = std::make_shared<std::vector<T>>(std::move(items));
        return a;
    }

    int64_t length() const { return m_data ? static_cast<int64_t>(m_data->size()) : 0; }
    bool isEmpty() const { return length() == 0; }
    int64_t high() const { return length() - 1; }

    // Grows with default-constructed elements or cuts the tail. A shared buffer
    // is copied first, so other handles never see the change.
    void setLength(int64_t newLength)
    {
        if (newLength < 0)
            throw RangeError("DynArray::setLength: negative length " + std::to_string(newLength));
        if (newLength == 0) {
            m_data.reset();
            return;
        }
        if (!m_data)
            m_data = std::make_shared<std::vector<T>>();
        else if (m_data.use_count() > 1)
            m_data = std::make_shared<std::vector<T>>(*m_data);
        m_data->resize(static_cast<size_t>(newLength));
    }

    // Appends one element (setLength + 1 and assignment), returns its index.
    int64_t append(T value)
    {
        const int64_t index = length();
        setLength(index + 1);
        (*m_data)[static_cast<size_t>(index)] = std::move(value);
        return index;
    }

    // Removes count elements from index on; the buffer is made unique first.
    void remove(int64_t index, int64_t count = 1)
    {
        if (count <= 0)
            return;
        if (index < 0 || count > length() - index)
            throw RangeError("DynArray::remove: range outside the array");
        detach();
        m_data->erase(m_data->begin() + index, m_data->begin() + index + count);
        if (m_data->empty())
            m_data.reset();
    }

    // Inserts one element before index (0 .. length()); the buffer is made unique first.
    void insert(int64_t index, T value)
    {
        if (index < 0 || index > length())
            throw RangeError("DynArray::insert: index " + std::to_string(index) + " outside the array");
        if (!m_data)
            m_data = std::make_shared<std::vector<T>>();
        else
            detach();
        m_data->insert(m_data->begin() + index, std::move(value));
    }

    // An independent deep copy (the original's Copy()).
    DynArray copy() const
    {
        DynArray c;
        if (m_data)
            c.m_data = std::make_shared<std::vector<T>>(*m_data);
        return c;
    }

    // The index is checked before the buffer is touched: an empty array has none.
    T &operator[](int64_t index)
    {
        const size_t i = checked(index);
        return (*m_data)[i];
    }
    const T &operator[](int64_t index) const
    {
        const size_t i = checked(index);
        return (*m_data)[i];
    }
    T &at(int64_t index) { return (*this)[index]; }
    const T &at(int64_t index) const { return (*this)[index]; }

    // True when both handles refer to the same buffer (or both are empty).
    bool sharesWith(const DynArray &other) const { return m_data == other.m_data; }

    iterator begin() { return m_data ? m_data->begin() : iterator(); }
    iterator end() { return m_data ? m_data->end() : iterator(); }
    const_iterator begin() const { return m_data ? m_data->cbegin() : const_iterator(); }
    const_iterator end() const { return m_data ? m_data->cend() : const_iterator(); }

    const std::vector<T> &vector() const
    {
        static const std::vector<T> empty;
        return m_data ? *m_data : empty;
    }

private:
    size_t checked(int64_t index) const
    {
        if (index < 0 || index >= length())
            throw RangeError("DynArray index " + std::to_string(index) + " out of range (length "
                             + std::to_string(length()) + ")");
        return static_cast<size_t>(index);
    }
    void detach()
    {
        if (m_data && m_data.use_count() > 1)
            m_data = std::make_shared<std::vector<T>>(*m_data);
    }

    std::shared_ptr<std::vector<T>> m_data;
};

} // namespace vantrel

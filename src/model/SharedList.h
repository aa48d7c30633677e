// A list of records with the interface of std::vector that many owners can hold at the cost of
// one: a list marked as shared (`Share`) is never changed in place while another owner holds it.
// A new copy of a shared list (and ShareFrom) hands out the same records; the first change through
// one owner gives that owner a copy of its own first. A list never marked behaves as a
// std::vector: a copy copies the records (each record's copy constructor runs as it would for a
// vector). Reading never copies; code that changes records asks for them with Edit().
//
// The blocks of a file hold their channels' records this way: the blocks of a sweep recording
// whose settings hold the same records keep them once.
//
// A new list, and a list moved from, holds no records of its own: it reads one empty list that all
// such lists read, and gets a list of its own at its first change. Making one, moving and
// clearing never ask for memory, so that they may run while memory is short (a failed file read
// unwinding, a moved-from member in a noexcept move).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

template <typename T> class SharedList
{
public:
    using Items = std::vector<T>;
    using value_type = T;
    using size_type = typename Items::size_type;
    using difference_type = typename Items::difference_type;
    using reference = T&;
    using const_reference = const T&;
    using iterator = typename Items::iterator;
    using const_iterator = typename Items::const_iterator;

    SharedList() noexcept : m_items(NoRecords()) {}
    SharedList(std::initializer_list<T> items) : m_items(std::make_shared<Items>(items)) {}
    SharedList(size_type count, const T& value) : m_items(std::make_shared<Items>(count, value)) {}
    // NOLINTNEXTLINE(google-explicit-constructor): stands where a vector of records stood.
    SharedList(const Items& items) : m_items(std::make_shared<Items>(items)) {}
    // NOLINTNEXTLINE(google-explicit-constructor)
    SharedList(Items&& items) : m_items(std::make_shared<Items>(std::move(items))) {}
    SharedList(const SharedList& other)
        : m_items(other.m_shared || other.HoldsNone() ? other.m_items : std::make_shared<Items>(*other.m_items)),
          m_shared(other.m_shared),
          m_kept(other.m_shared ? other.m_kept : nullptr)
    {
    }
    SharedList(SharedList&& other) noexcept
        : m_items(std::exchange(other.m_items, NoRecords())), m_shared(std::exchange(other.m_shared, false)),
          m_kept(std::move(other.m_kept))
    {
    }
    // Assigning copies the records into this list's own, as a vector does (what points into
    // this list keeps pointing at its records); only a new copy and ShareFrom share.
    SharedList& operator=(const SharedList& other)
    {
        if (this != &other && m_items != other.m_items)
            Edit() = other.Read();
        return *this;
    }
    SharedList& operator=(SharedList&& other) noexcept
    {
        if (this != &other) {
            m_items = std::exchange(other.m_items, NoRecords());
            m_shared = std::exchange(other.m_shared, false);
            m_kept = std::move(other.m_kept);
        }
        return *this;
    }
    SharedList& operator=(const Items& items)
    {
        Edit() = items;
        return *this;
    }
    SharedList& operator=(std::initializer_list<T> items)
    {
        Edit() = items;
        return *this;
    }
    SharedList& operator=(Items&& items)
    {
        m_items = std::make_shared<Items>(std::move(items));
        m_shared = false;
        m_kept.reset();
        return *this;
    }

    // From now on copies of this list hold the same records; a change gives its owner a copy first.
    void Share()
    {
        m_shared = true;
        if (!m_kept)
            m_kept = std::make_shared<Kept>();
    }
    // Holds the records of a shared list from now on, in place of its own.
    void ShareFrom(const SharedList& other)
    {
        if (!other.m_shared) {
            *this = other;
            return;
        }
        m_items = other.m_items;
        m_shared = true;
        m_kept = other.m_kept;
    }
    bool IsShared() const { return m_shared; }
    // True when both hold the very same records (not merely equal ones); lists that hold none of
    // their own share none.
    bool SameRecords(const SharedList& other) const { return m_items == other.m_items && !HoldsNone(); }

    // What `make(records)` gives for a shared list, made once for all its holders (the records of
    // a shared list do not change); null for a list that is not shared.
    template <typename Make> const std::string* KeptText(Make&& make) const
    {
        if (!m_shared || !m_kept)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_kept->mutex);
        if (!m_kept->made) {
            m_kept->text = make(*m_items);
            m_kept->made = true;
        }
        return &m_kept->text;
    }

    // Reading never copies; a function that takes the records as a vector to change them is
    // handed Edit().
    const Items& Read() const { return *m_items; }
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator const Items&() const { return *m_items; }
    size_type size() const { return m_items->size(); }
    bool empty() const { return m_items->empty(); }
    size_type capacity() const { return m_items->capacity(); }
    const T& operator[](size_type i) const { return (*m_items)[i]; }
    const T& at(size_type i) const { return m_items->at(i); }
    const T& front() const { return m_items->front(); }
    const T& back() const { return m_items->back(); }
    const T* data() const { return m_items->data(); }
    const_iterator begin() const { return m_items->cbegin(); }
    const_iterator end() const { return m_items->cend(); }
    const_iterator cbegin() const { return m_items->cbegin(); }
    const_iterator cend() const { return m_items->cend(); }

    // Every access that may change a record makes the list this owner's own first.
    Items& Edit()
    {
        if (HoldsNone()) {
            m_items = std::make_shared<Items>();
            m_shared = false;
            m_kept.reset();
        } else if (m_shared) {
            if (m_items.use_count() > 1)
                m_items = std::make_shared<Items>(*m_items);
            m_shared = false;
            m_kept.reset();
        }
        return *m_items;
    }
    T& operator[](size_type i) { return Edit()[i]; }
    T& at(size_type i) { return Edit().at(i); }
    T& front() { return Edit().front(); }
    T& back() { return Edit().back(); }
    T* data() { return Edit().data(); }
    iterator begin() { return Edit().begin(); }
    iterator end() { return Edit().end(); }

    void clear() noexcept
    {
        if (m_shared || HoldsNone()) {
            m_items = NoRecords();
            m_shared = false;
            m_kept.reset();
        } else {
            m_items->clear();
        }
    }
    void reserve(size_type n) { Edit().reserve(n); }
    void resize(size_type n) { Edit().resize(n); }
    void resize(size_type n, const T& value) { Edit().resize(n, value); }
    void assign(size_type n, const T& value) { Edit().assign(n, value); }
    template <typename It> void assign(It first, It last) { Edit().assign(first, last); }
    void push_back(const T& value) { Edit().push_back(value); }
    void push_back(T&& value) { Edit().push_back(std::move(value)); }
    template <typename... Args> T& emplace_back(Args&&... args) { return Edit().emplace_back(std::forward<Args>(args)...); }
    void pop_back() { Edit().pop_back(); }
    // Positions are taken from this list's own records (a shared list becomes its own first).
    iterator erase(const_iterator at) { return EditAt(at, [&](Items& items, auto i) { return items.erase(i); }); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const difference_type from = first - m_items->cbegin();
        const difference_type count = last - first;
        Items& items = Edit();
        return items.erase(items.begin() + from, items.begin() + from + count);
    }
    iterator insert(const_iterator at, const T& value)
    {
        return EditAt(at, [&](Items& items, auto i) { return items.insert(i, value); });
    }
    template <typename It> iterator insert(const_iterator at, It first, It last)
    {
        return EditAt(at, [&](Items& items, auto i) { return items.insert(i, first, last); });
    }
    void swap(SharedList& other) noexcept
    {
        std::swap(m_items, other.m_items);
        std::swap(m_shared, other.m_shared);
        std::swap(m_kept, other.m_kept);
    }

    friend bool operator==(const SharedList& a, const SharedList& b) { return a.Read() == b.Read(); }
    friend bool operator==(const SharedList& a, const Items& b) { return a.Read() == b; }

private:
    // The one empty list that lists without records of their own read; it never changes. It is
    // held without an owner's count (the list outlives every holder), so handing it out allocates
    // nothing.
    static const std::shared_ptr<Items>& NoRecords() noexcept
    {
        static Items none;
        static const std::shared_ptr<Items> held(std::shared_ptr<Items>(), &none);
        return held;
    }
    bool HoldsNone() const noexcept { return m_items.get() == NoRecords().get(); }

    template <typename F> iterator EditAt(const_iterator at, F&& change)
    {
        const difference_type offset = at - m_items->cbegin();
        Items& items = Edit();
        return change(items, items.cbegin() + offset);
    }

    struct Kept
    {
        std::mutex mutex;
        std::string text;
        bool made = false;
    };

    std::shared_ptr<Items> m_items;
    bool m_shared = false;
    // What was made from the shared records, shared with them.
    std::shared_ptr<Kept> m_kept;
};

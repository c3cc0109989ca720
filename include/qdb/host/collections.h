#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "qdb/export.h"
#include "qdb/host/object.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

/// @file
/// The framework's growable arrays and hash maps.
///
/// Arrays are indexed from 0; indexes are not checked (as in the framework, an
/// index outside 0..GetUpperBound() is the caller's error). Arrays copy by
/// value. Maps keep their own bucket array because their walk order is part of
/// the file format (the column order of bound tables): a key's bucket is
/// `HashKey(key) % GetHashTableSize()`, a new key goes to the head of its bucket,
/// and a walk visits buckets 0..n-1, each from its head. Neither arrays nor
/// maps are safe for use by two threads at once.

/// CArray<TYPE, ARG_TYPE>: TYPE is stored, ARG_TYPE is how values are passed in.
template <class TYPE, class ARG_TYPE = const TYPE &> class CArray : public CObject {
public:
    /// An empty array.
    CArray() = default;
    /// A copy of the elements.
    CArray(const CArray &) = default;
    /// Takes the elements; the source is left empty.
    CArray(CArray &&) noexcept = default;
    /// Copies the elements.
    CArray &operator=(const CArray &) = default;
    /// Takes the elements; the source is left empty.
    CArray &operator=(CArray &&) noexcept = default;
    /// Destroys the elements.
    ~CArray() override = default;

    /// Makes the array nNewSize long (a negative size counts as 0); new
    /// elements are default-constructed. nGrowBy is accepted for the
    /// framework's signature; growth is amortised.
    void SetSize(int nNewSize, int nGrowBy = -1)
    {
        (void)nGrowBy;
        m_data.resize(static_cast<size_t>(nNewSize < 0 ? 0 : nNewSize));
    }
    /// Gives back memory beyond the elements.
    void FreeExtra() { m_data.shrink_to_fit(); }
    /// Removes every element.
    void RemoveAll() { m_data.clear(); }
    /// Replaces the element at nIndex, which must exist.
    void SetAt(int nIndex, ARG_TYPE newElement) { m_data[static_cast<size_t>(nIndex)] = newElement; }
    /// Grows the array (new elements default-constructed) so that nIndex exists.
    void SetAtGrow(int nIndex, ARG_TYPE newElement)
    {
        TYPE value(newElement); // newElement may refer into this array
        if (static_cast<size_t>(nIndex) >= m_data.size())
            m_data.resize(static_cast<size_t>(nIndex) + 1);
        m_data[static_cast<size_t>(nIndex)] = std::move(value);
    }
    /// Appends one element and returns its index.
    int Add(ARG_TYPE newElement)
    {
        m_data.push_back(newElement);
        return static_cast<int>(m_data.size()) - 1;
    }
    /// Appends the elements of src and returns the index of the first appended element.
    int Append(const CArray &src)
    {
        const int first = GetSize();
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return first;
    }
    /// Makes this array a copy of src.
    void Copy(const CArray &src)
    {
        if (this != &src)
            m_data = src.m_data;
    }
    /// Inserts nCount copies at nIndex; an index past the end grows the array first.
    void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1)
    {
        TYPE value(newElement);
        if (static_cast<size_t>(nIndex) > m_data.size())
            m_data.resize(static_cast<size_t>(nIndex));
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), value);
    }
    /// Inserts the elements of another array at nStartIndex (which may be past the end).
    void InsertAt(int nStartIndex, const CArray *pNewArray)
    {
        const std::vector<TYPE> copy(pNewArray->m_data);
        if (static_cast<size_t>(nStartIndex) > m_data.size())
            m_data.resize(static_cast<size_t>(nStartIndex));
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    /// Removes nCount elements from nIndex on, which must exist.
    void RemoveAt(int nIndex, int nCount = 1)
    {
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

    /// The number of elements.
    int GetSize() const { return static_cast<int>(m_data.size()); }
    /// The number of elements.
    int GetCount() const { return GetSize(); }
    /// The last index; -1 when empty.
    int GetUpperBound() const { return GetSize() - 1; }
    /// Whether there is no element.
    BOOL IsEmpty() const { return m_data.empty(); }
    /// The element at nIndex, which must exist.
    const TYPE &GetAt(int nIndex) const { return m_data[static_cast<size_t>(nIndex)]; }
    /// The element at nIndex, which must exist, to change in place.
    TYPE &ElementAt(int nIndex) { return m_data[static_cast<size_t>(nIndex)]; }
    /// The element at nIndex, which must exist.
    const TYPE &ElementAt(int nIndex) const { return m_data[static_cast<size_t>(nIndex)]; }
    /// The element at nIndex, which must exist, to change in place.
    TYPE &operator[](int nIndex) { return m_data[static_cast<size_t>(nIndex)]; }
    /// The element at nIndex, which must exist.
    const TYPE &operator[](int nIndex) const { return m_data[static_cast<size_t>(nIndex)]; }
    /// The first element, valid until the array changes its size; nullptr may come for an empty one.
    TYPE *GetData() { return m_data.data(); }
    /// The first element, valid until the array changes its size; nullptr may come for an empty one.
    const TYPE *GetData() const { return m_data.data(); }

private:
    std::vector<TYPE> m_data;
};

/// An array of CString.
class CStringArray : public CArray<CString, const CString &> {
public:
    using CArray::Add;
    /// Appends a text (NULL appends the empty text) and returns its index.
    int Add(const char *psz) { return CArray::Add(CString(psz)); }
};

/// An array of untyped pointers; the objects pointed to belong to whoever put them in.
class CPtrArray : public CArray<void *, void *> {};

/// Holds pointers only: the objects pointed to belong to whoever put them in.
class CObArray : public CArray<CObject *, CObject *> {};

/// CLongArray: pointers to separately allocated longs (made with new). Add
/// takes over the element; RemoveAll forgets the elements without freeing them
/// (whoever empties the array frees them first); destroying the array frees
/// the elements it still holds. Not copyable, since it owns its elements.
/// The longs are a C++ long, 64 bits here.
class QDB_EXPORT CLongArray {
public:
    /// An empty array.
    CLongArray() = default;
    /// Frees the elements it still holds.
    ~CLongArray();
    /// @{
    /// Not copyable.
    CLongArray(const CLongArray &) = delete;
    CLongArray &operator=(const CLongArray &) = delete;
    /// @}

    /// Takes ownership of pValue; returns its index.
    int Add(long *pValue);
    /// Forgets the elements without freeing them.
    void RemoveAll() { m_elements.clear(); }

    /// @{
    /// The number of elements.
    int GetSize() const { return static_cast<int>(m_elements.size()); }
    int GetCount() const { return GetSize(); }
    /// @}
    /// @{
    /// The element at nIndex, which must exist; the array keeps owning it.
    long *GetAt(int nIndex) const { return m_elements[static_cast<size_t>(nIndex)]; }
    long *operator[](int nIndex) const { return GetAt(nIndex); }
    /// @}

private:
    std::vector<long *> m_elements; // capacity grows in steps of 16
};

/// The framework's key hashes. Text keys: h = h * 33 + c over the bytes taken
/// as signed chars, in unsigned 32-bit arithmetic. Integer keys (and
/// pointers): the low 32 bits shifted right by 4. Specialise HashKey for other
/// key types.
inline UINT HashText(const char *key)
{
    UINT nHash = 0;
    for (; *key != '\0'; ++key)
        nHash = nHash * 33u + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
    return nHash;
}

/// The hash of a map key: HashText for text keys, the low 32 bits shifted
/// right by 4 for integers and pointers.
template <class ARG_KEY> inline UINT HashKey(ARG_KEY key)
{
    using Key = std::decay_t<ARG_KEY>;
    if constexpr (std::is_pointer_v<Key>)
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(key)) >> 4;
    else
        return static_cast<UINT>(static_cast<DWORD>(key)) >> 4;
}
/// @{
/// Text keys hash as HashText.
template <> inline UINT HashKey<const char *>(const char *key) { return HashText(key); }
template <> inline UINT HashKey<char *>(char *key) { return HashText(key); }
template <> inline UINT HashKey<const CString &>(const CString &key) { return HashText(key); }
template <> inline UINT HashKey<CString>(CString key) { return HashText(key); }
/// @}

/// CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>: KEY and VALUE are stored; ARG_KEY and
/// ARG_VALUE are how they are passed in. Keys compare with ==. 17 buckets
/// unless InitHashTable chooses otherwise.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject {
public:
    /// An empty map; nBlockSize is accepted for the framework's signature.
    explicit CMap(int nBlockSize = 10) { (void)nBlockSize; }
    /// Not copyable.
    CMap(const CMap &) = delete;
    /// Not copyable.
    CMap &operator=(const CMap &) = delete;
    /// Removes every entry.
    ~CMap() override { RemoveAll(); }

    /// Copies the value of key into rValue; FALSE, leaving rValue, when the key is absent.
    BOOL Lookup(ARG_KEY key, VALUE &rValue) const
    {
        const Node *node = Find(key, Bucket(key));
        if (node == nullptr)
            return FALSE;
        rValue = node->value;
        return TRUE;
    }
    /// The value of key, inserted default-constructed when the key is new.
    VALUE &operator[](ARG_KEY key)
    {
        const UINT bucket = Bucket(key);
        if (Node *node = Find(key, bucket))
            return node->value;
        if (m_buckets.empty())
            m_buckets.assign(m_nHashTableSize, nullptr);
        Node *node = new Node{m_buckets[bucket], bucket, KEY(key), VALUE()};
        m_buckets[bucket] = node;
        ++m_nCount;
        return node->value;
    }
    /// Stores newValue under key. A key already present keeps its place in the walk.
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    /// Removes the entry of key; FALSE when there is none.
    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        for (Node **link = &m_buckets[Bucket(key)]; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key == key) {
                Node *node = *link;
                *link = node->next;
                delete node;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    /// Removes every entry and the bucket array (the bucket count stays).
    void RemoveAll()
    {
        for (Node *&head : m_buckets) {
            while (head != nullptr) {
                Node *next = head->next;
                delete head;
                head = next;
            }
        }
        m_buckets.clear();
        m_nCount = 0;
    }
    /// Sets the number of buckets (0 is ignored); the entries present are
    /// placed again. bAllocNow allocates the buckets at once.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        if (nHashSize == 0)
            return;
        std::vector<Node *> old;
        old.swap(m_buckets);
        m_nHashTableSize = nHashSize;
        if (bAllocNow || !old.empty())
            m_buckets.assign(m_nHashTableSize, nullptr);
        for (Node *head : old) {
            while (head != nullptr) {
                Node *next = head->next;
                head->bucket = HashKey<ARG_KEY>(head->key) % m_nHashTableSize;
                head->next = m_buckets[head->bucket];
                m_buckets[head->bucket] = head;
                head = next;
            }
        }
    }

    /// A walk: `pos = GetStartPosition(); while (pos) GetNextAssoc(pos, k, v);`
    /// the entry just returned may be removed during the walk. The start
    /// position is nullptr for an empty map.
    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BeforeStart(); }
    /// Copies the entry at rNextPosition into rKey and rValue and moves
    /// rNextPosition on; it becomes nullptr after the last entry.
    void GetNextAssoc(POSITION &rNextPosition, KEY &rKey, VALUE &rValue) const
    {
        const Node *node =
            rNextPosition == BeforeStart() ? FirstFrom(0) : reinterpret_cast<const Node *>(rNextPosition);
        rKey = node->key;
        rValue = node->value;
        const Node *next = node->next != nullptr ? node->next : FirstFrom(node->bucket + 1);
        rNextPosition = reinterpret_cast<POSITION>(const_cast<Node *>(next));
    }
    /// The number of entries.
    int GetCount() const { return m_nCount; }
    /// The number of entries.
    int GetSize() const { return m_nCount; }
    /// Whether there is no entry.
    BOOL IsEmpty() const { return m_nCount == 0; }
    /// The number of buckets.
    UINT GetHashTableSize() const { return m_nHashTableSize; }

private:
    struct Node {
        Node *next;
        UINT bucket;
        KEY key;
        VALUE value;
    };

    static POSITION BeforeStart() { return reinterpret_cast<POSITION>(static_cast<uintptr_t>(-1)); }
    UINT Bucket(ARG_KEY key) const { return HashKey<ARG_KEY>(key) % m_nHashTableSize; }
    Node *Find(ARG_KEY key, UINT bucket) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (Node *node = m_buckets[bucket]; node != nullptr; node = node->next)
            if (node->key == key)
                return node;
        return nullptr;
    }
    const Node *FirstFrom(UINT bucket) const
    {
        for (; bucket < m_buckets.size(); ++bucket)
            if (m_buckets[bucket] != nullptr)
                return m_buckets[bucket];
        return nullptr;
    }

    std::vector<Node *> m_buckets; // allocated on first insertion
    UINT m_nHashTableSize = 17;
    int m_nCount = 0;
};

/// A map from text to text, as the framework's.
class CMapStringToString : public CMap<CString, const char *, CString, const char *> {
public:
    using CMap::CMap;
};

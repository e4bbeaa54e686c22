#pragma once
// The hash-index family: chained hash tables over the items of an indexable
// list. An index owns its chain entries, never its items. Concrete indexes
// only implement the item-key operation of their kind (ItemAsKeyString, ...).
//
// Lookups go through hash indexes (kern/KernHashIndex.h) carried by TKernIndexableList; a concrete
// index implements only its item-key operation. Lists own their items unless told otherwise and
// always own their indexes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kerncore/KernClass.h"

namespace kalmor {

// The text hash: per character (code point) c, h = ((h << 3) & 0x7FFFFFFF) |
// (h >> 29), then h ^= c, on unsigned 32 bits.
uint32_t KernStringHash(std::string_view text);

// Search keys: built for one lookup (usually on the stack).
class TKernKey {
public:
    enum class Kind : uint8_t { String, CaseSensitiveString, Object, Class, Cardinal };
    virtual ~TKernKey() = default;
    virtual uint32_t Hash() const = 0;
    Kind GetKind() const { return kind_; }

protected:
    explicit TKernKey(Kind kind) : kind_(kind) {}

private:
    Kind kind_;
};

// Holds its text already upper-cased.
class TKernStringKey : public TKernKey {
public:
    explicit TKernStringKey(std::string_view text);
    uint32_t Hash() const override;
    const std::string& GetText() const { return text_; }

private:
    std::string text_;
};

class TKernCaseSensitiveStringKey : public TKernKey {
public:
    explicit TKernCaseSensitiveStringKey(std::string_view text)
        : TKernKey(Kind::CaseSensitiveString), text_(text) {}
    uint32_t Hash() const override { return KernStringHash(text_); }
    const std::string& GetText() const { return text_; }

private:
    std::string text_;
};

class TKernObjectKey : public TKernKey {
public:
    explicit TKernObjectKey(const void* object) : TKernKey(Kind::Object), object_(object) {}
    uint32_t Hash() const override;
    const void* GetObject() const { return object_; }

private:
    const void* object_;
};

class TKernClassKey : public TKernKey {
public:
    explicit TKernClassKey(TClass cls) : TKernKey(Kind::Class), class_(cls) {}
    uint32_t Hash() const override;
    TClass GetClass() const { return class_; }

private:
    TClass class_;
};

class TKernCardinalKey : public TKernKey {
public:
    explicit TKernCardinalKey(uint32_t value) : TKernKey(Kind::Cardinal), value_(value) {}
    uint32_t Hash() const override { return value_; }
    uint32_t GetValue() const { return value_; }

private:
    uint32_t value_;
};

// The hash of a reference: its address folded to 32 bits.
uint32_t KernReferenceHash(const void* reference);

class TKernIndex {
public:
    TKernIndex() = default;
    TKernIndex(const TKernIndex&) = delete;
    TKernIndex& operator=(const TKernIndex&) = delete;
    virtual ~TKernIndex() = default;

    virtual int32_t GetCount() const = 0;
    virtual bool Match(const TKernKey& key, TObject* item) const = 0;
    virtual void Add(TObject* item) = 0;
    virtual void Remove(TObject* item) = 0;
    virtual TObject* Find(const TKernKey& key) const = 0;
    virtual void FindAll(const TKernKey& key, std::vector<TObject*>& list) const = 0;
    virtual bool Includes(TObject* item) const = 0;
    virtual void RemoveChanged(TObject* item) = 0;

    // Re-files an item whose key may have changed.
    void ItemChanged(TObject* item);
};

struct TKernHashIndexEntry {
    TKernHashIndexEntry* next = nullptr;
};
// A chain head: no item.
struct TKernHashIndexBucketEntry : TKernHashIndexEntry {};
struct TKernHashIndexItemEntry : TKernHashIndexEntry {
    TObject* item = nullptr;
};

class TKernHashIndex : public TKernIndex {
public:
    TKernHashIndex();
    ~TKernHashIndex() override;

    int32_t GetCount() const override { return count_; }
    void Add(TObject* item) override;
    void Remove(TObject* item) override;
    TObject* Find(const TKernKey& key) const override;
    void FindAll(const TKernKey& key, std::vector<TObject*>& list) const override;
    bool Includes(TObject* item) const override;
    void RemoveChanged(TObject* item) override;

    virtual uint32_t Hash(TObject* item) const = 0;

    int32_t GetBucketCount() const { return bucketCount_; }
    // ((n div 2) + 8) div 2 and (n div 2) + 8.
    static int32_t MinimumBucketCount(int32_t entries) { return ((entries / 2) + 8) / 2; }
    static int32_t TargetBucketCount(int32_t entries) { return (entries / 2) + 8; }

private:
    void EnsureBuckets();
    void CreateBuckets();
    void Grow();
    TKernHashIndexBucketEntry* Chain(uint32_t hash) const;
    void FreeEntries();

    int32_t bucketCount_;
    int32_t count_ = 0;
    std::vector<TKernHashIndexBucketEntry> buckets_;  // chain heads, created on first use
    bool grow_ = false;
};

// Key: the upper-cased item text; lookups ignore case.
class TKernStringHashIndex : public TKernHashIndex {
public:
    bool Match(const TKernKey& key, TObject* item) const override;
    uint32_t Hash(TObject* item) const override;
    virtual std::string ItemAsKeyString(TObject* item) const = 0;
    TObject* FindByString(std::string_view text) const;
};

class TKernCaseSensitiveStringHashIndex : public TKernHashIndex {
public:
    bool Match(const TKernKey& key, TObject* item) const override;
    uint32_t Hash(TObject* item) const override;
    virtual std::string ItemAsKeyString(TObject* item) const = 0;
    TObject* FindByCaseSensitiveString(std::string_view text) const;
};

class TKernObjectHashIndex : public TKernHashIndex {
public:
    bool Match(const TKernKey& key, TObject* item) const override;
    uint32_t Hash(TObject* item) const override;
    virtual const void* ItemAsKeyObject(TObject* item) const = 0;
    TObject* FindByObject(const void* object) const;
};

class TKernClassHashIndex : public TKernHashIndex {
public:
    bool Match(const TKernKey& key, TObject* item) const override;
    uint32_t Hash(TObject* item) const override;
    virtual TClass ItemAsKeyClass(TObject* item) const = 0;
    TObject* FindByClass(TClass cls) const;
};

class TKernCardinalHashIndex : public TKernHashIndex {
public:
    bool Match(const TKernKey& key, TObject* item) const override;
    uint32_t Hash(TObject* item) const override;
    virtual uint32_t ItemAsKeyCardinal(TObject* item) const = 0;
    TObject* FindByCardinal(uint32_t value) const;
};

}  // namespace kalmor

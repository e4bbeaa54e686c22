/*
 * Files items in chained hash buckets and finds them again by a key computed from the item. Each
 * typed index pairs its own Hash and Match with one key class; the two hashes have to agree for
 * equal keys, or a lookup searches the wrong chain. Buckets appear with the first Add, and until
 * then lookups find nothing. Hashes are not stored but recomputed from the item's current key, so
 * a changed key needs ItemChanged before Remove or Includes can find the entry.
 */
#include "kern/KernHashIndex.h"

#include "base/Text.h"

namespace kalmor {

uint32_t KernStringHash(std::string_view text) {
    uint32_t h = 0;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // One code point; a malformed sequence counts byte by byte.
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = b;
        size_t len = 1;
        // The lead byte gives the number of bytes that follow and the mask for its own bits. For
        // C3 A9, more is 1 and the mask 0x1F, so cp goes from 3 to (3 << 6) | 0x29 = 0xE9.
        if (b >= 0xC0 && b < 0xF8) {
            const size_t more = b < 0xE0 ? 1 : (b < 0xF0 ? 2 : 3);
            uint32_t cp = b & (0x3Fu >> more);
            // A sequence cut off by the end of the text fails here, so nothing past the end is
            // read.
            bool ok = i + more < n;
            for (size_t k = 1; ok && k <= more; ++k) {
                const auto cb = static_cast<unsigned char>(text[i + k]);
                ok = (cb & 0xC0) == 0x80;
                cp = (cp << 6) | (cb & 0x3Fu);
            }
            if (ok) {
                c = cp;
                len = more + 1;
            }
        }
        // For "AB", h becomes 0x41, then 0x208 ^ 0x42 = 0x24A. The mask keeps bit 31 clear in
        // every step.
        h = ((h << 3) & 0x7FFFFFFFu) | (h >> 29);
        h ^= c;
        i += len;
    }
    return h;
}

uint32_t KernReferenceHash(const void* reference) {
    auto v = reinterpret_cast<uintptr_t>(reference);
    // Widening to 64 bits first keeps the shift by 32 defined where pointers have only 32 bits.
    return static_cast<uint32_t>(v) ^ static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
}

TKernStringKey::TKernStringKey(std::string_view text)
    : TKernKey(Kind::String), text_(text::UpperCase(text)) {}

uint32_t TKernStringKey::Hash() const { return KernStringHash(text_); }
uint32_t TKernObjectKey::Hash() const { return KernReferenceHash(object_); }
uint32_t TKernClassKey::Hash() const { return KernReferenceHash(class_); }

// If the item is found under its present key, its entry is in the right chain already. Otherwise
// the old chain is unknown, so RemoveChanged searches all of them. An item that was never indexed
// is simply added.
void TKernIndex::ItemChanged(TObject* item) {
    if (Includes(item)) return;
    RemoveChanged(item);
    Add(item);
}

// ---------------------------------------------------------------- hash index

TKernHashIndex::TKernHashIndex() : bucketCount_(MinimumBucketCount(0)) {}

TKernHashIndex::~TKernHashIndex() { FreeEntries(); }

void TKernHashIndex::FreeEntries() {
    for (auto& head : buckets_) {
        TKernHashIndexEntry* e = head.next;
        while (e) {
            TKernHashIndexEntry* next = e->next;
            // Entries have no virtual destructor, so the delete has to name the type that was
            // allocated.
            delete static_cast<TKernHashIndexItemEntry*>(e);
            e = next;
        }
        head.next = nullptr;
    }
}

void TKernHashIndex::CreateBuckets() {
    buckets_.assign(static_cast<size_t>(bucketCount_), TKernHashIndexBucketEntry{});
    count_ = 0;
    grow_ = true;
}

void TKernHashIndex::EnsureBuckets() {
    if (buckets_.empty()) CreateBuckets();
}

TKernHashIndexBucketEntry* TKernHashIndex::Chain(uint32_t hash) const {
    // The hash is mixed before it picks a bucket: the hashes of references
    // are addresses, multiples of 16, and a bucket count with such a factor
    // would leave most buckets empty and the others long.
    hash ^= hash >> 16;
    hash *= 0x7FEB352Du;
    hash ^= hash >> 15;
    hash *= 0x846CA68Bu;
    hash ^= hash >> 16;
    // Callers check or create the buckets first, since the modulo and the subscript need a
    // non-empty table. The cast lets const lookups share this method with Add and Remove, which
    // relink the chain.
    auto& heads = const_cast<std::vector<TKernHashIndexBucketEntry>&>(buckets_);
    return &heads[hash % static_cast<uint32_t>(bucketCount_)];
}

void TKernHashIndex::Add(TObject* item) {
    EnsureBuckets();
    TKernHashIndexBucketEntry* head = Chain(Hash(item));
    auto* entry = new TKernHashIndexItemEntry;
    entry->item = item;
    entry->next = head->next;
    head->next = entry;
    ++count_;
    // An empty index starts with 4 buckets. The fourth entry raises the minimum to (2 + 8) / 2 =
    // 5, so the table grows to 2 + 8 = 10 buckets; the next growth comes at 28 entries, to 22.
    if (grow_ && bucketCount_ < MinimumBucketCount(count_)) Grow();
}

// Relinks the existing entries into a larger table without allocating new ones. Entries with equal
// hashes come out in reverse order, because they are collected from the front and pushed back at
// the front; which of several equal items Find returns can therefore change here.
void TKernHashIndex::Grow() {
    // Take every entry out, bucket by bucket, into one chain in that order.
    TKernHashIndexEntry* first = nullptr;
    TKernHashIndexEntry* last = nullptr;
    for (auto& head : buckets_) {
        TKernHashIndexEntry* e = head.next;
        while (e) {
            TKernHashIndexEntry* next = e->next;
            e->next = nullptr;
            if (last) last->next = e; else first = e;
            last = e;
            e = next;
        }
    }
    const int32_t entries = count_;
    bucketCount_ = TargetBucketCount(entries);
    buckets_.assign(static_cast<size_t>(bucketCount_), TKernHashIndexBucketEntry{});
    for (TKernHashIndexEntry* e = first; e;) {
        TKernHashIndexEntry* next = e->next;
        // Chain uses bucketCount_ and buckets_, so both have to be replaced before this point.
        TKernHashIndexBucketEntry* head = Chain(Hash(static_cast<TKernHashIndexItemEntry*>(e)->item));
        e->next = head->next;
        head->next = e;
        e = next;
    }
    count_ = entries;
}

// Searches only the chain of the item's current key and unlinks one entry; an item that is not
// there is ignored.
void TKernHashIndex::Remove(TObject* item) {
    if (buckets_.empty()) return;
    TKernHashIndexEntry* prev = Chain(Hash(item));
    for (TKernHashIndexEntry* e = prev->next; e; prev = e, e = e->next) {
        if (static_cast<TKernHashIndexItemEntry*>(e)->item == item) {
            prev->next = e->next;
            delete static_cast<TKernHashIndexItemEntry*>(e);
            --count_;
            return;
        }
    }
}

TObject* TKernHashIndex::Find(const TKernKey& key) const {
    if (buckets_.empty()) return nullptr;
    for (TKernHashIndexEntry* e = Chain(key.Hash())->next; e; e = e->next) {
        TObject* item = static_cast<TKernHashIndexItemEntry*>(e)->item;
        if (Match(key, item)) return item;
    }
    return nullptr;
}

// Appends to the list without clearing it, in chain order.
void TKernHashIndex::FindAll(const TKernKey& key, std::vector<TObject*>& list) const {
    if (buckets_.empty()) return;
    for (TKernHashIndexEntry* e = Chain(key.Hash())->next; e; e = e->next) {
        TObject* item = static_cast<TKernHashIndexItemEntry*>(e)->item;
        if (Match(key, item)) list.push_back(item);
    }
}

bool TKernHashIndex::Includes(TObject* item) const {
    if (buckets_.empty()) return false;
    for (TKernHashIndexEntry* e = Chain(Hash(item))->next; e; e = e->next)
        if (static_cast<TKernHashIndexItemEntry*>(e)->item == item) return true;
    return false;
}

void TKernHashIndex::RemoveChanged(TObject* item) {
    for (auto& head : buckets_) {
        TKernHashIndexEntry* prev = &head;
        for (TKernHashIndexEntry* e = head.next; e; prev = e, e = e->next) {
            if (static_cast<TKernHashIndexItemEntry*>(e)->item == item) {
                prev->next = e->next;
                delete static_cast<TKernHashIndexItemEntry*>(e);
                --count_;
                // Leaves only this chain; e is freed, so the loop step must not read it. The other
                // buckets are still searched.
                break;
            }
        }
    }
}

// ------------------------------------------------------------- typed indexes

namespace {

// Whether upper is the upper-case form of text, as text::UpperCase gives it;
// a text of ASCII is compared byte by byte without making that form.
bool IsUpperCaseOf(const std::string& upper, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Beyond ASCII the upper-case form may differ in length, so the whole texts are compared.
        if (b >= 0x80) return upper == text::UpperCase(text);
        // An ASCII byte stands for itself in the upper-case form too.
        if (i >= upper.size() || upper[i] != static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b)) return false;
    }
    // Catches a longer upper: "ABC" against "ab" passes the loop but differs in size.
    return upper.size() == text.size();
}

}  // namespace

bool TKernStringHashIndex::Match(const TKernKey& key, TObject* item) const {
    return key.GetKind() == TKernKey::Kind::String &&
           IsUpperCaseOf(static_cast<const TKernStringKey&>(key).GetText(), ItemAsKeyString(item));
}
// Upper-cases just as TKernStringKey does, so that "Abc" and "ABC" land in the same chain.
uint32_t TKernStringHashIndex::Hash(TObject* item) const {
    return KernStringHash(text::UpperCase(ItemAsKeyString(item)));
}
TObject* TKernStringHashIndex::FindByString(std::string_view text) const {
    return Find(TKernStringKey(text));
}

bool TKernCaseSensitiveStringHashIndex::Match(const TKernKey& key, TObject* item) const {
    return key.GetKind() == TKernKey::Kind::CaseSensitiveString &&
           static_cast<const TKernCaseSensitiveStringKey&>(key).GetText() == ItemAsKeyString(item);
}
uint32_t TKernCaseSensitiveStringHashIndex::Hash(TObject* item) const {
    return KernStringHash(ItemAsKeyString(item));
}
TObject* TKernCaseSensitiveStringHashIndex::FindByCaseSensitiveString(std::string_view text) const {
    return Find(TKernCaseSensitiveStringKey(text));
}

bool TKernObjectHashIndex::Match(const TKernKey& key, TObject* item) const {
    return key.GetKind() == TKernKey::Kind::Object &&
           static_cast<const TKernObjectKey&>(key).GetObject() == ItemAsKeyObject(item);
}
uint32_t TKernObjectHashIndex::Hash(TObject* item) const { return KernReferenceHash(ItemAsKeyObject(item)); }
TObject* TKernObjectHashIndex::FindByObject(const void* object) const { return Find(TKernObjectKey(object)); }

bool TKernClassHashIndex::Match(const TKernKey& key, TObject* item) const {
    return key.GetKind() == TKernKey::Kind::Class &&
           static_cast<const TKernClassKey&>(key).GetClass() == ItemAsKeyClass(item);
}
uint32_t TKernClassHashIndex::Hash(TObject* item) const { return KernReferenceHash(ItemAsKeyClass(item)); }
TObject* TKernClassHashIndex::FindByClass(TClass cls) const { return Find(TKernClassKey(cls)); }

bool TKernCardinalHashIndex::Match(const TKernKey& key, TObject* item) const {
    return key.GetKind() == TKernKey::Kind::Cardinal &&
           static_cast<const TKernCardinalKey&>(key).GetValue() == ItemAsKeyCardinal(item);
}
// The value serves as its own hash, as in TKernCardinalKey; Chain does the mixing.
uint32_t TKernCardinalHashIndex::Hash(TObject* item) const { return ItemAsKeyCardinal(item); }
TObject* TKernCardinalHashIndex::FindByCardinal(uint32_t value) const { return Find(TKernCardinalKey(value)); }

}  // namespace kalmor

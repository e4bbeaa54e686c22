#pragma once
// An ordered array of pointers that removes and inserts cheaply at both
// ends: a vector with free room kept in front of the first entry. Removal in
// the middle moves the shorter side. The object space keeps its lists of
// objects and ids in it, so that emptying a list in creation order or in
// reverse order costs time linear in its length.
//
// Lists of objects and ids (the elements of TKernList, the system's loaded and dirty lists) live
// in TKernPointerArray (kern/KernPointerArray.h): a vector with free room in front, so that
// entries leave cheaply at either end and removal in the middle moves the shorter side; objects
// leave in creation or reverse order in linear time. An object list of more than 8 entries keeps
// an id index beside it (the ids with their number of occurrences): presence and duplicate checks
// do not walk the list, and the position of an id held once is searched from both ends. Every
// entry that comes or goes passes StoreAppend/StoreInsert/StoreErase/StoreReplace, which keep the
// index. Class lists (of a class at depth below 16 in the model hierarchy) keep no index: each id
// counts, two bits per depth, its entries in the class lists of that depth
// (TKernObjectId::ClassListMark, 3 meaning "three or more, searched"), so a new id is known absent
// at once and an id held once is searched from both ends.
#include <cstddef>
#include <cstring>
#include <vector>

namespace kalmor {

template <class T>
class TKernPointerArray {
    static_assert(sizeof(T) == sizeof(void*), "an array of pointers");

public:
    size_t size() const { return buf_.size() - head_; }
    bool empty() const { return size() == 0; }
    T& operator[](size_t i) { return buf_[head_ + i]; }
    const T& operator[](size_t i) const { return buf_[head_ + i]; }
    T& back() { return buf_.back(); }
    T* begin() { return buf_.data() + head_; }
    T* end() { return buf_.data() + buf_.size(); }
    const T* begin() const { return buf_.data() + head_; }
    const T* end() const { return buf_.data() + buf_.size(); }
    std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

    void push_back(T value) {
        // The room in front is given back once it is as large as the entries.
        if (head_ > 0 && head_ >= size() && buf_.size() == buf_.capacity()) Compact();
        buf_.push_back(value);
    }
    void pop_back() {
        buf_.pop_back();
        if (buf_.size() == head_) clear();
    }
    void clear() {
        buf_.clear();
        head_ = 0;
    }
    void insert(size_t index, T value) {
        if (head_ > 0 && index < size() / 2) {
            // room in front: the entries before the position move forward
            --head_;
            std::memmove(static_cast<void*>(buf_.data() + head_), buf_.data() + head_ + 1, index * sizeof(T));
            buf_[head_ + index] = value;
        } else {
            buf_.insert(buf_.begin() + static_cast<std::ptrdiff_t>(head_ + index), value);
        }
    }
    void erase(size_t index) {
        if (index < size() / 2) {
            // the entries before the position move back; the room in front grows
            std::memmove(static_cast<void*>(buf_.data() + head_ + 1), buf_.data() + head_, index * sizeof(T));
            buf_[head_] = nullptr;
            ++head_;
            if (head_ == buf_.size()) clear();
        } else {
            buf_.erase(buf_.begin() + static_cast<std::ptrdiff_t>(head_ + index));
            if (buf_.size() == head_) clear();
        }
    }
    // The position of the value, searched from the end; -1 when absent.
    std::ptrdiff_t FindFromBack(T value) const {
        for (size_t i = size(); i-- > 0;)
            if ((*this)[i] == value) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    // The position of a value held at most once, searched from both ends
    // alternately (cheap near either end); -1 when absent.
    std::ptrdiff_t FindFromBothEnds(T value) const {
        size_t lo = 0, hi = size();
        while (lo < hi) {
            if ((*this)[lo] == value) return static_cast<std::ptrdiff_t>(lo);
            --hi;
            if ((*this)[hi] == value) return static_cast<std::ptrdiff_t>(hi);
            ++lo;
        }
        return -1;
    }

private:
    void Compact() {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    std::vector<T> buf_;
    size_t head_ = 0;
};

}  // namespace kalmor

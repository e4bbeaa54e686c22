#pragma once
// An ordered array of pointers that removes and inserts cheaply at both
// ends: a vector with free room kept in front of the first entry. Removal in
// the middle moves the shorter side. The object space keeps its lists of
// objects and ids in it, so that emptying a list in creation order or in
// reverse order costs time linear in its length.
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

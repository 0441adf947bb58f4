#pragma once
// COUNTIF criteria: which cell values a criteria value matches.
#include <memory>

#include "platform/com/variant.h"

namespace excel::formula {

// Case ignored, * ? ~ wildcards, a leading = <> < > <= >= comparison, numbers against numeric
// text as the host does. Construction raises com::Error 1004 beyond 255 characters of criteria
// text.
class Criteria {
public:
    explicit Criteria(const com::Variant& criteria);
    bool matches(const com::Variant& cell) const;
    bool matchesEmpty() const { return matchesEmpty_; }

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
    bool matchesEmpty_ = false;
};

}  // namespace excel::formula

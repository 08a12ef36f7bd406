// How a record's field table is built from its Record specialisation. Only
// the units that compile the tables include this: one unit a subsystem,
// which lists its records with ZZ_RECORD_TABLE, and tests with records of
// their own.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "codec/fields.hpp"

namespace zuziradi::codec::detail {

template <class T, std::size_t I>
void* memberAddress(void* record) {
  constexpr auto f = std::get<I>(Record<T>::fields);
  return &(static_cast<T*>(record)->*f.member);
}

template <class M>
Json encodeErased(const void* p) { return Codec<M>::encode(*static_cast<const M*>(p)); }
template <class M>
bool isEmptyErased(const void* p) { return Codec<M>::isEmpty(*static_cast<const M*>(p)); }
template <class M>
void decodeErased(const Json& j, void* p, DecodeContext& ctx) { Codec<M>::decode(j, *static_cast<M*>(p), ctx); }

template <class T, std::size_t I>
void appendEntries(std::vector<FieldEntry>& out) {
  constexpr auto f = std::get<I>(Record<T>::fields);
  using M = std::remove_reference_t<decltype(std::declval<T&>().*f.member)>;
  if constexpr (IsRecord<M>) {
    if (f.embedded) {
      for (FieldEntry inner : recordTable<M>().entries) {
        inner.access.insert(inner.access.begin(), &memberAddress<T, I>);
        out.push_back(std::move(inner));
      }
      return;
    }
  }
  out.push_back({f.key, f.emit, {&memberAddress<T, I>}, &encodeErased<M>, &isEmptyErased<M>, &decodeErased<M>});
}

template <class T>
const RecordTable& recordTable() {
  static const RecordTable table = [] {
    RecordTable t{Record<T>::name, goTypeName<T>(), {}, {}};
    constexpr std::size_t n = std::tuple_size_v<std::decay_t<decltype(Record<T>::fields)>>;
    [&]<std::size_t... I>(std::index_sequence<I...>) { (appendEntries<T, I>(t.entries), ...); }(
        std::make_index_sequence<n>{});
    for (std::size_t i = 0; i < t.entries.size(); ++i) t.exactIndex.emplace(t.entries[i].key, i);
    return t;
  }();
  return table;
}

}  // namespace zuziradi::codec::detail

// Compiles record T's table in this unit (see ZZ_EXTERN_RECORD_TABLE).
#define ZZ_RECORD_TABLE(T) \
  template const ::zuziradi::codec::detail::RecordTable& ::zuziradi::codec::detail::recordTable<T>();

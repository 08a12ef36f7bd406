// Functions and function maps.
#include "template/funcs.hpp"

#include <algorithm>

namespace zuziradi::tmpl {

Function::Function(std::string name, std::vector<TypeRef> params, bool variadic, Impl impl, std::string results)
    : name_(std::move(name)),
      params_(std::move(params)),
      variadic_(variadic && !params_.empty()),
      impl_(std::move(impl)) {
  goType_ = "func(";
  for (std::size_t i = 0; i < params_.size(); ++i) {
    if (i > 0) goType_ += ", ";
    if (variadic_ && i + 1 == params_.size()) goType_ += "...";
    goType_ += params_[i]->name();
  }
  goType_ += ')';
  if (!results.empty()) {
    goType_ += ' ';
    goType_ += results;
  }
}

void FuncMap::Add(FunctionRef f) {
  std::string name = f->name();
  funcs_.insert_or_assign(std::move(name), std::move(f));
}

void FuncMap::Remove(std::string_view name) {
  auto it = funcs_.find(name);
  if (it != funcs_.end()) funcs_.erase(it);
}

const Function* FuncMap::Find(std::string_view name) const {
  auto it = funcs_.find(name);
  return it == funcs_.end() ? nullptr : it->second.get();
}

FunctionRef FuncMap::FindRef(std::string_view name) const {
  auto it = funcs_.find(name);
  return it == funcs_.end() ? nullptr : it->second;
}

void FuncMap::Merge(const FuncMap& other) {
  for (const auto& [name, f] : other.funcs_) funcs_.insert_or_assign(name, f);
}

std::vector<std::string> FuncMap::Names() const {
  std::vector<std::string> names;
  names.reserve(funcs_.size());
  for (const auto& [name, f] : funcs_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zuziradi::tmpl

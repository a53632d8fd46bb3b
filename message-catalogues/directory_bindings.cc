// The default catalogue directory and the bindings of domains to directories: bindtextdomain__
// keeps one binding per domain in a list sorted by domain name.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quillmsg_internal.h"

namespace quillmsg {

text_binding* binding_list = nullptr;
const char* prefixed_default_dirname = nullptr;

const char* apply_root_prefix(const char* dir, const char* root) {
  if (dir[0] != '/' || root == nullptr) return dir;
  const std::size_t root_length = std::strlen(root);
  const std::size_t dir_length = std::strlen(dir);
  char* prefixed = static_cast<char*>(std::malloc(root_length + dir_length + 1));
  if (prefixed == nullptr) return nullptr;
  std::memcpy(prefixed, root, root_length);
  std::memcpy(prefixed + root_length, dir, dir_length + 1);
  return prefixed;
}

const char* apply_root_prefix(const char* dir) {
  if (dir[0] != '/') return dir;
  return apply_root_prefix(dir, std::getenv("X11ROOT"));
}

namespace {

// root_value gives the value of X11ROOT; it is asked only when the directory needs it.
template <typename Root>
void fix_default_directory(Root root_value) {
  if (_nl_default_dirname == nullptr) {
    const char* value = std::getenv("FERRINLOCALEDIR");
    _nl_default_dirname = value != nullptr ? value : ".";
  }
  // The value is compared, not a flag kept: a caller may have replaced the exported variable,
  // and a new value there has not received the prefix yet.
  if (_nl_default_dirname[0] == '/' && _nl_default_dirname != prefixed_default_dirname) {
    const char* prefixed = apply_root_prefix(_nl_default_dirname, root_value());
    // A prefix that cannot be stored leaves the unprefixed directory, still a valid one.
    if (prefixed != nullptr && prefixed != _nl_default_dirname) {
      _nl_default_dirname = prefixed;
      prefixed_default_dirname = prefixed;
    }
  }
}

}  // namespace

void ensure_default_directory() {
  fix_default_directory([] { return std::getenv("X11ROOT"); });
}

void ensure_default_directory(const char* root) {
  fix_default_directory([root] { return root; });
}

text_binding* find_binding(const char* domain) {
  for (text_binding* binding = binding_list; binding != nullptr; binding = binding->next) {
    const int order = std::strcmp(domain, binding->domain);
    if (order == 0) return binding;
    if (order < 0) break;
  }
  return nullptr;
}

namespace {

// Releases the temporary prefixed directory of one bindtextdomain__ call.
struct prefixed_directory {
  const char* text;
  const char* given;
  ~prefixed_directory() {
    if (text != given) std::free(const_cast<char*>(text));
  }
};

void insert_sorted(text_binding* binding) {
  text_binding** link = &binding_list;
  while (*link != nullptr && std::strcmp((*link)->domain, binding->domain) < 0) {
    link = &(*link)->next;
  }
  binding->next = *link;
  *link = binding;
}

}  // namespace

const char* bindtextdomain__(const char* domain, const char* dir) {
  ensure_default_directory();
  if (domain == nullptr || domain[0] == '\0') return nullptr;
  text_binding* binding = find_binding(domain);
  if (dir == nullptr) return binding != nullptr ? binding->directory : _nl_default_dirname;

  const char* d = apply_root_prefix(dir);
  if (d == nullptr) return nullptr;
  prefixed_directory temporary{d, dir};
  const int shares_default = std::strcmp(d, _nl_default_dirname) == 0;
  const int prefixed = d != dir || (shares_default && _nl_default_dirname == prefixed_default_dirname);

  if (binding != nullptr) {
    if (std::strcmp(d, binding->directory) == 0) return binding->directory;
    const char* directory = _nl_default_dirname;
    if (!shares_default) {
      char* copy = strdup(d);
      if (copy == nullptr) return nullptr;
      directory = copy;
    }
    if (binding->owns_directory) std::free(const_cast<char*>(binding->directory));
    binding->directory = directory;
    binding->owns_directory = !shares_default;
    binding->root_prefixed = prefixed;
    return binding->directory;
  }

  binding = static_cast<text_binding*>(std::malloc(sizeof(text_binding)));
  if (binding == nullptr) return nullptr;
  binding->domain = strdup(domain);
  char* copy = shares_default ? nullptr : strdup(d);
  if (binding->domain == nullptr || (!shares_default && copy == nullptr)) {
    std::free(binding->domain);
    std::free(copy);
    std::free(binding);
    return nullptr;
  }
  binding->directory = shares_default ? _nl_default_dirname : copy;
  binding->owns_directory = !shares_default;
  binding->root_prefixed = prefixed;
  insert_sorted(binding);
  return binding->directory;
}

}  // namespace quillmsg

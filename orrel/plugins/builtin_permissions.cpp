#include <orrel/builtin_permissions.hpp>

namespace orrel {

ManifestMap builtin_permission_manifests() { return {}; }

}  // namespace orrel

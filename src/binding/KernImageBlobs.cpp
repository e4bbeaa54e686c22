/*
 * Guards the fixed content type of the picture blobs and hands the registries a start step that
 * makes both concrete classes known by factory and by type name.
 */
#include "binding/KernImageBlobs.h"

#include "base/Exception.h"
#include "kern/KernClassFactory.h"
#include "kern/KernRegistries.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

void TBABlobImage::SetContentType(const std::string& value) {
    const std::string own = FixedContentType();
    // Nothing is stored: for a JPEG blob, "image/jpeg" returns here and "image/bitmap" raises
    // below.
    if (value.empty() || value == own) return;
    throw EKern(Format("%s.SetStringRepresentation: Can not assign a '%s' to a '%s'", {ClassName(), value, own}));
}

namespace {

void StartImageBlobs() {
    RegisterKernClassFactory(KernMemberClassFactory<TBABlobImageBMP>());
    RegisterKernClassFactory(KernMemberClassFactory<TBABlobImageJPEG>());
    MemberTypes().AddMemberType("BlobImageBMP", TBABlobImageBMP::StaticClass(), true);
    MemberTypes().AddMemberType("BlobImageJPEG", TBABlobImageJPEG::StaticClass(), true);
}

const TKernRegistryModule g_imageBlobs(KernStartAttributeTypes, &StartImageBlobs);

}  // namespace

}  // namespace kalmor

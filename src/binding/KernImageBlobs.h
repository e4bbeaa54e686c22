#pragma once
// The picture blob attribute types: blobs whose content type (the text in
// representation 2) is fixed. "BlobImageBMP" (TBABlobImageBMP) holds
// "image/bitmap", "BlobImageJPEG" (TBABlobImageJPEG) "image/jpeg"; setting
// representation 2 to an empty text or the type's own is accepted without
// change, any other text raises "<class>.SetStringRepresentation: Can not
// assign a '<text>' to a '<own type>'". Both register with the member types
// when the registries start.
#include <string>

#include "kern/KernAttributes.h"

namespace kalmor {

class TBABlobImage : public TBABlob {
    KERN_CLASS(TBABlobImage, TBABlob)
public:
    using TBABlob::TBABlob;

protected:
    virtual std::string FixedContentType() const = 0;
    std::string GetContentType() override { return FixedContentType(); }
    void SetContentType(const std::string& value) override;
};

class TBABlobImageBMP : public TBABlobImage {
    KERN_CLASS(TBABlobImageBMP, TBABlobImage)
public:
    KALMOR_ATTRIBUTE_CREATE(TBABlobImageBMP)
    using TBABlobImage::TBABlobImage;

protected:
    std::string FixedContentType() const override { return "image/bitmap"; }
};

class TBABlobImageJPEG : public TBABlobImage {
    KERN_CLASS(TBABlobImageJPEG, TBABlobImage)
public:
    KALMOR_ATTRIBUTE_CREATE(TBABlobImageJPEG)
    using TBABlobImage::TBABlobImage;

protected:
    std::string FixedContentType() const override { return "image/jpeg"; }
};

}  // namespace kalmor

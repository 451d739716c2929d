#include "Platform/MediaLibraryAccess.h"

#include <utility>

MediaLibraryAccess::MediaLibraryAccess(MediaAuthorization photos, MediaAuthorization mediaLibrary)
    : photos_(photos), mediaLibrary_(mediaLibrary) {}

void MediaLibraryAccess::setPrivacyOpeners(std::function<void()> openPhotosPane,
                                           std::function<void()> openMediaPane) {
    openPhotosPane_ = std::move(openPhotosPane);
    openMediaPane_ = std::move(openMediaPane);
}

void MediaLibraryAccess::openOrRequestPhotos() {
    if (photosStatus() == MediaAuthorization::notDetermined) return;
    if (openPhotosPane_) openPhotosPane_();
}

void MediaLibraryAccess::openOrRequestMediaLibrary() {
    if (mediaLibraryStatus() == MediaAuthorization::notDetermined) return;
    if (openMediaPane_) openMediaPane_();
}

MediaLibraryAccess& MediaLibraryAccess::system() {
    static MediaLibraryAccess instance;
    return instance;
}

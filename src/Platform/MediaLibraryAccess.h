#pragma once
// Whether the Photos library and the media (music and TV) library may be measured, and the
// follow-up that asks for access or opens the matching privacy settings.
//
// Nothing protects these libraries on Linux: the system instance reports both as authorised
// and a request changes nothing; once the status is decided (always, here), `openOrRequest…`
// calls the privacy-settings opener it was given, which the application shell supplies
// (core code has no desktop services). Tests build their own instance with any status.
// Status reads are thread-safe; `openOrRequest…` runs on the main thread.

#include <atomic>
#include <functional>

enum class MediaAuthorization { notDetermined, restricted, denied, authorized, limited };

class MediaLibraryAccess {
public:
    explicit MediaLibraryAccess(MediaAuthorization photos = MediaAuthorization::authorized,
                                MediaAuthorization mediaLibrary = MediaAuthorization::authorized);

    // The Photos status for read-write access. Only `authorized` lets a scan open Photos
    // libraries; `limited` does not.
    MediaAuthorization photosStatus() const { return photos_.load(); }
    MediaAuthorization mediaLibraryStatus() const { return mediaLibrary_.load(); }
    bool photosAuthorized() const { return photosStatus() == MediaAuthorization::authorized; }
    bool mediaLibraryAuthorized() const { return mediaLibraryStatus() == MediaAuthorization::authorized; }

    void setPhotosStatus(MediaAuthorization status) { photos_.store(status); }
    void setMediaLibraryStatus(MediaAuthorization status) { mediaLibrary_.store(status); }

    // Called by the openOrRequest operations once a status is decided.
    void setPrivacyOpeners(std::function<void()> openPhotosPane, std::function<void()> openMediaPane);

    // Not determined: a request, which on Linux has nothing to ask and changes nothing.
    // Decided (authorized, limited, denied, restricted): opens the matching privacy pane.
    void openOrRequestPhotos();
    void openOrRequestMediaLibrary();

    // The process-wide instance: both statuses authorised.
    static MediaLibraryAccess& system();

private:
    std::atomic<MediaAuthorization> photos_;
    std::atomic<MediaAuthorization> mediaLibrary_;
    std::function<void()> openPhotosPane_;
    std::function<void()> openMediaPane_;
};

#pragma once
// How a new Image finds the renderer it draws through and the application's
// set of images. The application installs itself at start-up; tests install
// their own host. Without a host images keep their pixels and draw nothing.

class D3DInterface;
class Image;

class ImageHost {
public:
    virtual ~ImageHost() = default;
    virtual D3DInterface* GetImageRenderer() = 0;
    virtual void AddImage(Image*) {}
    virtual void RemoveImage(Image*) {}
};

void SetImageHost(ImageHost* host);
ImageHost* GetImageHost();

// Gives the renderer its operations on images and drawing contexts (done at start-up).
void InstallImageRendererHooks();

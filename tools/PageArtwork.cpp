// Renders the Front and Advanced page pictures (1600 x 800, opaque) of the editor.
// Positions are in the pictures' design space, twice the window's coordinates.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using juce::Colour;
using juce::Rectangle;

// Many positions below are plain numbers worked out for this size, such as x 800 for the light's
// centre and 770 for the 60 wide title bar (770 + 30 = 800). Changing the size here doesn't move
// them.
constexpr int pageWidth = 1600, pageHeight = 800;
const Colour ink (0xfff2efe9);
// The same colour as ink at 0x99 / 0xff, or 60 percent, opacity.
const Colour faintInk (0x99f2efe9);
const Colour accent (0xffb3261e);

// Holds the one typeface that main loads. Each make() returns its own Font, so a caption's height
// and spacing never carry over to the next.
struct Fonts
{
    juce::Typeface::Ptr typeface;
    juce::Font make (float height, float kerning = 0.0f) const
    {
        juce::Font font (typeface);
        font.setHeight (height);
        // The factor is a share of the font height: 0.32 at height 64 adds about 20 units after
        // each letter.
        font.setExtraKerningFactor (kerning);
        return font;
    }
};

// Must run first on a page: it fills the whole picture and would cover anything already drawn. Its
// opaque top and bottom colours are also what make the initially transparent image opaque.
void paintScene (juce::Graphics& g, Colour top, Colour bottom, Colour glow)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) pageHeight, false));
    g.fillAll();
    // A soft light behind the centre, as from a plate lamp.
    g.setGradientFill (juce::ColourGradient (glow, 800.0f, 420.0f, glow.withAlpha (0.0f), 800.0f, 1000.0f, true));
    // The light's radius is the distance between its two gradient points, 1000 - 420 = 580, so the
    // corners, nearly 900 away, keep the plain background.
    g.fillRect (0, 0, pageWidth, pageHeight);
    // Fine horizontal brushing, like a steel plate.
    juce::Random random (7);
    // The fixed seed gives the same sequence on every run, so both pages get identical brushing
    // and a new rendering doesn't change it. Line opacity stays between 0.006 and 0.016.
    for (int y = 0; y < pageHeight; y += 3)
    {
        g.setColour (juce::Colours::white.withAlpha (0.006f + 0.01f * random.nextFloat()));
        g.drawHorizontalLine (y, 0.0f, (float) pageWidth);
    }
}

void paintTitle (juce::Graphics& g, const Fonts& fonts, float y, float height)
{
    g.setColour (ink);
    g.setFont (fonts.make (height, 0.32f));
    g.drawText ("MORVANE", Rectangle<float> (0.0f, y, (float) pageWidth, height * 1.2f), juce::Justification::centred);
    g.setColour (accent);
    // Placed relative to the text: with y 34 and height 64 the text box ends at 110.8 and the bar
    // starts at 114.
    g.fillRect (Rectangle<float> (770.0f, y + height * 1.25f, 60.0f, 3.0f));
}

void paintMakersMark (juce::Graphics& g, const Fonts& fonts, juce::Point<float> topLeft)
{
    g.setColour (faintInk);
    g.setFont (fonts.make (22.0f, 0.45f));
    g.drawText ("OSTRELLE", Rectangle<float> (topLeft.x, topLeft.y, 300.0f, 34.0f), juce::Justification::centredLeft);
}

void paintFrame (juce::Graphics& g, const Fonts& fonts, Rectangle<float> frame, const juce::String& heading)
{
    g.setColour (juce::Colours::white.withAlpha (0.035f));
    g.fillRoundedRectangle (frame, 26.0f);
    g.setColour (ink.withAlpha (0.85f));
    g.drawRoundedRectangle (frame, 26.0f, 2.5f);
    const auto headingArea = Rectangle<float> (frame.getX(), frame.getY() + 12.0f, frame.getWidth(), 40.0f);
    // The heading is drawn in the outline's colour, which is still set.
    g.setFont (fonts.make (30.0f, 0.28f));
    g.drawText (heading, headingArea, juce::Justification::centred);
}

// A caption with a small triangle pointing left or right, centred in `area`.
void paintNavigation (juce::Graphics& g, const Fonts& fonts, Rectangle<float> area, const juce::String& text, bool pointsRight)
{
    const auto font = fonts.make (34.0f, 0.06f);
    const float textWidth = font.getStringWidthFloat (text);
    const float triangle = 16.0f, gap = 14.0f;
    const float total = textWidth + gap + triangle;
    // Caption, gap and triangle are centred as one unit. In an area centred on 1446, a 150 wide
    // caption makes a total of 180 and starts at 1356.
    float x = area.getCentreX() - total * 0.5f;
    const float cy = area.getCentreY();

    // `left` is the triangle's left edge in both directions; only the tip changes sides. Leaves
    // the accent colour set on g.
    auto drawTriangle = [&] (float left)
    {
        juce::Path path;
        if (pointsRight)
            path.addTriangle (left, cy - 10.0f, left, cy + 10.0f, left + triangle, cy);
        else
            path.addTriangle (left + triangle, cy - 10.0f, left + triangle, cy + 10.0f, left, cy);
        g.setColour (accent.brighter (0.3f));
        g.fillPath (path);
    };

    g.setFont (font);
    g.setColour (ink);
    if (pointsRight)
    {
        // drawText shortens text that doesn't fit its box, so the box is 2 units wider than the
        // measured caption.
        g.drawText (text, Rectangle<float> (x, area.getY(), textWidth + 2.0f, area.getHeight()), juce::Justification::centredLeft);
        drawTriangle (x + textWidth + gap);
    }
    else
    {
        drawTriangle (x);
        // drawTriangle has just changed the colour; without this the caption would come out in the
        // accent.
        g.setColour (ink);
        g.drawText (text, Rectangle<float> (x + triangle + gap, area.getY(), textWidth + 2.0f, area.getHeight()), juce::Justification::centredLeft);
    }
}

// A faint ring under each knob position so that the knobs sit in the picture.
void paintKnobWell (juce::Graphics& g, Rectangle<float> knob)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (knob.expanded (10.0f).translated (0.0f, 4.0f));
    g.setColour (ink.withAlpha (0.12f));
    g.drawEllipse (knob.expanded (10.0f), 1.5f);
}

juce::Image renderFront (const Fonts& fonts)
{
    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true);
    juce::Graphics g (image);
    paintScene (g, Colour (0xff1b1d22), Colour (0xff0b0c0e), Colour (0x332c3a4a));
    paintTitle (g, fonts, 34.0f, 64.0f);
    paintNavigation (g, fonts, { 1310.0f, 26.0f, 272.0f, 58.0f }, "Advanced", true);

    paintFrame (g, fonts, { 134.0f, 214.0f, 240.0f, 448.0f }, "FOCUS");
    paintFrame (g, fonts, { 1225.0f, 214.0f, 240.0f, 448.0f }, "COLOR");

    // Wells go on after the frames, whose translucent fill would otherwise tint them. These
    // rectangles must match the knobs' places in the window at twice the scale: 200.8 here is
    // 100.4 there.
    for (auto knob : { Rectangle<float> (200.8f, 294.5f, 106.8f, 106.8f), Rectangle<float> (200.8f, 481.4f, 106.8f, 106.8f),
                       Rectangle<float> (502.4f, 481.4f, 106.8f, 106.8f), Rectangle<float> (990.8f, 481.4f, 106.8f, 106.8f),
                       Rectangle<float> (1291.8f, 294.5f, 106.8f, 106.8f), Rectangle<float> (1291.8f, 481.4f, 106.8f, 106.8f),
                       Rectangle<float> (655.0f, 298.3f, 289.9f, 289.9f) })
        paintKnobWell (g, knob);

    // The slider lane along the bottom.
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle ({ 150.0f, 690.0f, 1300.0f, 100.0f }, 20.0f);
    paintMakersMark (g, fonts, { 40.0f, 38.0f });
    return image;
}

juce::Image renderAdvanced (const Fonts& fonts)
{
    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true);
    juce::Graphics g (image);
    paintScene (g, Colour (0xff17181a), Colour (0xff08090a), Colour (0x22404040));
    paintTitle (g, fonts, 40.0f, 52.0f);
    paintNavigation (g, fonts, { 20.0f, 26.0f, 288.0f, 58.0f }, "Dashboard", false);

    // Paired by index with knobX; the loop's 5 must match the length of both.
    const char* headings[] = { "SPACE", "HI DAMP", "LO DAMP", "MOD", "EQ" };
    const float knobX[] = { 201.4f, 473.8f, 746.6f, 1019.2f, 1291.8f };
    for (int column = 0; column < 5; ++column)
    {
        // 53.4 is half the knob's 106.8, so the first column centres on 254.8 and its frame runs
        // from 134.8 to 374.8.
        const float centre = knobX[column] + 53.4f;
        paintFrame (g, fonts, { centre - 120.0f, 188.0f, 240.0f, 478.0f }, headings[column]);
        paintKnobWell (g, { knobX[column], 267.8f, 106.8f, 106.8f });
        paintKnobWell (g, { knobX[column], 481.4f, 106.8f, 106.8f });
    }
    // At the bottom here, because the navigation caption takes the top left corner on this page.
    paintMakersMark (g, fonts, { 40.0f, 738.0f });
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so the old picture has to go first. If writing
    // then fails, no earlier version remains.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s DMSans_400Regular.ttf OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Declared before the fonts and images so that it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MemoryBlock fontData;
    if (! juce::File (argv[1]).loadFileAsData (fontData))
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    Fonts fonts { juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize()) };
    const juce::File folder (argv[2]);
    // Stops at the first failure: if the front page can't be written, the advanced page is not
    // rendered and its existing file stays untouched.
    const bool ok = writePng (renderFront (fonts), folder.getChildFile ("FrontPage.png"))
                    && writePng (renderAdvanced (fonts), folder.getChildFile ("AdvancedPage.png"));
    std::printf ("%s %s\n", ok ? "wrote" : "could not write", folder.getFullPathName().toRawUTF8());
    // Exit codes: 0 when both pictures are written, 1 when reading the font or writing fails, 2
    // for wrong arguments.
    return ok ? 0 : 1;
}

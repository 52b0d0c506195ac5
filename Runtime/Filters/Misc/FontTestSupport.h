#pragma once
// Test helpers for fonts and text: a font made in the test, freed with its textures when the helper goes.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Misc/Font.h"

#include <vector>

namespace FontTest
{
    /// Owns what a test makes: every object added is destroyed when the owner goes.
    class Objects
    {
    public:
        Objects() { ObjectTest::StartClassRegistry(); }
        ~Objects()
        {
            for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
                DestroyObjectImmediate(InstanceIDToObject(*it));
        }
        Objects(const Objects&) = delete;
        Objects& operator=(const Objects&) = delete;

        template <class T> T* Make(int32_t classID)
        {
            T* object = ObjectTest::Create<T>(classID);
            object->Reset();
            m_Made.push_back(object->GetInstanceID());
            return object;
        }

        /// A font after Reset and AfterLoad: the 16 x 16 grid font.
        Font* GridFont()
        {
            Font* font = Make<Font>(Font::kClassID);
            font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            return font;
        }

        /// A font with its own glyph records: every character of `codes` is a glyph of advance `advance` whose
        /// quad starts at the pen and is `advance` wide and `height` high, below the pen (y up).
        Font* RecordFont(const std::vector<int32_t>& codes, float advance, float height = 10.0f)
        {
            Font* font = Make<Font>(Font::kClassID);
            font->SetGridFont(false);
            for (const int32_t code : codes)
            {
                CharacterInfo info;
                info.index = code;
                info.vert = Rectf(0.0f, 0.0f, advance, -height);
                info.uv = Rectf(0.0f, 0.0f, 0.5f, 0.5f);
                info.width = advance;
                font->m_CharacterRects.push_back(info);
            }
            font->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            return font;
        }

    private:
        std::vector<int32_t> m_Made;
    };
} // namespace FontTest

using FenraEngine;

namespace GameTests
{
    // The script of the player run's scene: it logs the saved sound setting (the first settings read of a fresh
    // store), shows the seconds of game time on the seconds display and a fixed number on the glyph text,
    // and fades the screen to a quarter.
    public class PlayerRunScript : MonoBehaviour
    {
        public DigitDisplay seconds;
        public GlyphText glyphs;

        private int shown = -1;
        private bool faded;

        private void Start()
        {
            Debug.Log("sound on: " + SaveGame.GetSoundOn());
            glyphs.SetText("42");
        }

        private void Update()
        {
            // After every Start, the fade's own among them, which clears any fade begun before it.
            if (!faded)
            {
                ScreenFade.FadeTo(0.25f);
                faded = true;
            }
            // To the nearest second: the run's last frame, 90 frames at 30 a second, shows 3.
            int whole = Mathf.RoundToInt(Time.time);
            if (whole == shown)
                return;
            seconds.SetNumber(whole);
            shown = whole;
        }
    }
}

using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // A lens-flare asset: the images and elements a lens flare draws. Flares come from the engine (for example
    // through LensFlare.flare); one made here is linked to no engine object.
    public sealed class Flare : Object
    {
        public Flare()
        {
        }
    }

    // A lens flare shown at its transform, fading in while nothing hides it from a camera with a flare layer.
    public sealed class LensFlare : Behaviour
    {
        public LensFlare()
        {
        }

        public extern Flare flare
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float brightness
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color color
        {
            get
            {
                Color value;
                INTERNAL_get_color(out value);
                return value;
            }
            set { INTERNAL_set_color(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_color(ref Color value);
    }
}

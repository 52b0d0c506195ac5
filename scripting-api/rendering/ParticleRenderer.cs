using System.Runtime.CompilerServices;

namespace FenraEngine
{
    public enum ParticleRenderMode
    {
        // A camera-facing square.
        Billboard = 0,
        // From the particle forward along its velocity, its width across the screen.
        ScreenStretched = 1,
        // Billboards sorted back to front.
        SortedBillboard = 2,
        // From a tail behind the particle up to it, facing the camera.
        Stretched = 3,
        // A square in the horizontal plane.
        HorizontalBillboard = 4,
        // An upright square turned towards the camera.
        VerticalBillboard = 5,
    }

    // Draws the particles of the emitter on the same game object, one quad each.
    public sealed class ParticleRenderer : Renderer
    {
        public ParticleRenderer()
        {
        }

        // Stored as given; a value outside the modes draws billboards.
        public extern ParticleRenderMode particleRenderMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stretch length per unit of particle size.
        public extern float lengthScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stretch length per unit of speed.
        public extern float velocityScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // How much of the camera's velocity stretching takes off.
        public extern float cameraVelocityScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Largest drawn size as a fraction of the view's width.
        public extern float maxParticleSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A second name for maxParticleSize.
        public float sizeLimit
        {
            get { return maxParticleSize; }
            set { maxParticleSize = value; }
        }

        // Flip-book columns (at least 1).
        public extern int uvAnimationXTile
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A second name for uvAnimationXTile.
        public int uvAnimationTilesX
        {
            get { return uvAnimationXTile; }
            set { uvAnimationXTile = value; }
        }

        // Flip-book rows (at least 1).
        public extern int uvAnimationYTile
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Times the flip-book plays over a particle's life (at least 0).
        public extern float uvAnimationCycles
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The flip-book's frame rectangles; setting replaces them until the tiles change.
        public extern Rect[] uvTiles
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Curves this engine does not apply: reading gives null, setting changes nothing.
        public extern AnimationCurve widthCurve
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationCurve heightCurve
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationCurve rotationCurve
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // How the values of two touching materials combine; handed to the physics world as it is.
    public enum PhysicMaterialCombine
    {
        Average = 0,
        Minimum = 1,
        Multiply = 2,
        Maximum = 3,
    }

    // The surface of colliders: friction, bounciness, an optional second friction direction and how two touching
    // materials combine. A new one has frictions 0.4, bounciness 0 and combines by average.
    public class PhysicMaterial : Object
    {
        public PhysicMaterial()
        {
            Internal_CreateDynamicsMaterial(null);
        }

        public PhysicMaterial(string name)
        {
            Internal_CreateDynamicsMaterial(name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_CreateDynamicsMaterial(string name);

        public extern float dynamicFriction
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float staticFriction
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float bounciness
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public float bounce
        {
            get { return bounciness; }
            set { bounciness = value; }
        }

        // In the collider's local space; shorter than 0.1 switches anisotropic friction off.
        public Vector3 frictionDirection2
        {
            get
            {
                Vector3 value = new Vector3();
                INTERNAL_get_frictionDirection2(out value);
                return value;
            }
            set { INTERNAL_set_frictionDirection2(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_frictionDirection2(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_frictionDirection2(ref Vector3 value);

        public Vector3 frictionDirection
        {
            get { return frictionDirection2; }
            set { frictionDirection2 = value; }
        }

        public extern float dynamicFriction2
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float staticFriction2
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern PhysicMaterialCombine frictionCombine
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern PhysicMaterialCombine bounceCombine
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

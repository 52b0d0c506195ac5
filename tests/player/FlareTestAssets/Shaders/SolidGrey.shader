// Plain grey: unlit, both sides, opaque.
Shader "Test/SolidGrey" {
    SubShader {
        Pass {
            Cull Off
            SetTexture [_MainTex] { constantColor (0.5,0.5,0.5,1) combine constant }
        }
    }
}

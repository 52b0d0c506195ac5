// Plain white: unlit, both sides, opaque.
Shader "Test/SolidWhite" {
    SubShader {
        Pass {
            Cull Off
            SetTexture [_MainTex] { constantColor (1,1,1,1) combine constant }
        }
    }
}

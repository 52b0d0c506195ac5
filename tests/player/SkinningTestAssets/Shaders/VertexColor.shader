// The vertex colour as it is: unlit, both sides, opaque.
Shader "Test/VertexColor" {
    SubShader {
        Pass {
            Cull Off
            BindChannels { Bind "vertex", vertex Bind "color", color }
            SetTexture [_MainTex] { combine primary }
        }
    }
}

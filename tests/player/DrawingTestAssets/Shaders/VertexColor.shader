// The vertex colour as it is, over everything: what GL draws in screen space.
Shader "Test/VertexColor" {
    SubShader {
        Pass {
            Cull Off
            ZTest Always
            ZWrite Off
            BindChannels { Bind "vertex", vertex Bind "color", color }
            SetTexture [_MainTex] { combine primary }
        }
    }
}

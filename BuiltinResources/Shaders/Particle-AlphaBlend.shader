// Particles blended over the scene: the texture times the particle's vertex colour, alpha included. Both sides,
// no depth writes, unlit: particles sit in the transparent queue.
Shader "Fenra/Particle Alpha Blend" {
	Properties {
		_MainTex ("Particle Texture", 2D) = "white" {}
	}
	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			Blend SrcAlpha OneMinusSrcAlpha
			BindChannels { Bind "vertex", vertex Bind "color", color Bind "texcoord", texcoord }
			SetTexture [_MainTex] { combine texture * primary }
		}
	}
}

#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Optional {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.src.as_ref()? .as_dyn_error())
    }
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            use ::faultline::__private21::FaultlineProvide as _;
            if let ::core::option::Option::Some(source) = &self.src {
                source.faultline_provide(request);
            }
            if let ::core::option::Option::Some(backtrace) = &self.trace {
                request.provide_ref::<::faultline::__private21::Backtrace>(backtrace);
            }
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Optional {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { src, trace } = self;
        __formatter.write_str("optional")
    }
}

